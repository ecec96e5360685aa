// ChangeCount: how many drawing operations may have changed what a snapshot
// of the surface shows, for the presentation, which shows a picture only
// when it is new and sleeps while nothing changes.
//
// Threads: count() is called by the control thread only, once an
// operation's drawing is in place (one writer, so a load and a store count
// without a locked instruction: a long pass counts several times a record).
// value() and idleUntilChanged() are the reader's, on another thread; a
// snapshot taken after reading value() shows at least every change that
// value covers. setBell is called once, before the reader's thread starts.
//
// idleUntilChanged tells whether the count is still `seen`; when it is, the
// next change rings the bell once, so the reader may wait on it. A change
// counted at the very moment the reader looks may miss its ring (the
// control thread does not fence every change); ringIfIdle, which the
// control thread calls before it waits, orders itself after them and rings.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Platform.h"

namespace kestrel {

class ChangeCount {
public:
    std::uint64_t value() const { return count_.load(std::memory_order_acquire); }
    void count() {
        count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        if (bellArmed_.load(std::memory_order_relaxed)) ring();
    }

    void setBell(platform::WakeUp* bell) { bell_ = bell; }
    bool idleUntilChanged(std::uint64_t seen) const;
    void ringIfIdle() const;

private:
    void ring() const {
        if (bellArmed_.exchange(false, std::memory_order_acq_rel)) bell_->ring();
    }

    mutable std::atomic<std::uint64_t> count_{0};  // mutable for the fence of ringIfIdle
    platform::WakeUp* bell_ = nullptr;
    // Set by the reader when it goes to sleep; taken by the change that
    // rings the bell.
    mutable std::atomic<bool> bellArmed_{false};
};

}  // namespace kestrel
