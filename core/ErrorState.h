// ErrorState: the system's one error convention.
//
// No operation throws, logs or reports by itself. An operation that fails
// calls raiseError(n) and returns at once; the number waits here as the
// pending error until the control thread reaches the end of its current
// step, where checkEvents (app/EventChecker) reports it. While an error is
// pending, the guarded operations (files, display, keyboard, waiting,
// commands) do nothing: they ask isPending() first.
//
// The event flag tells the control thread to run checkEvents at the end of
// the step. raiseError sets it on the control thread; the window thread and
// the stop watcher set it too (Pause, stop request), so it is atomic. Only
// checkEvents clears it.
//
// The pending error itself is touched by the control thread alone.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/ErrorNumbers.h"

namespace kestrel {

class ErrorState {
public:
    // The first error stands: n is dropped while another is pending.
    // A number below 1 becomes 5 ("Illegal function call").
    void raiseError(std::int64_t n);
    void raiseError(ErrorNumber n) { raiseError(static_cast<std::int64_t>(n)); }

    bool isPending() const { return pending_ != 0; }
    std::uint32_t pendingError() const { return pending_; }
    // The report was answered Yes: the error is done with.
    void clearPending() { pending_ = 0; }
    // How many errors have been raised so far (each one that stood): equal
    // counts before and after a stretch of steps mean it raised none.
    std::uint32_t raisedCount() const { return raised_; }

    void setEventFlag() { eventFlag_.store(1, std::memory_order_release); }
    bool eventFlagSet() const { return eventFlag_.load(std::memory_order_acquire) != 0; }
    void clearEventFlag() { eventFlag_.store(0, std::memory_order_release); }

private:
    std::uint32_t pending_ = 0;
    std::uint32_t raised_ = 0;
    std::atomic<std::uint32_t> eventFlag_{0};
};

}  // namespace kestrel
