// VirtualClock: the headless backend's clock. Time is a number that only
// sleeping moves; nothing ever sleeps in real time.
//
// Whatever the backend schedules (the companion's ticks, keys and other
// input a test places at virtual times) runs from inside sleepMs, on the
// sleeping thread, when the virtual time reaches it, in time order; events
// due at the same moment run in the order they were scheduled. So the stop
// watcher and the window's input interleave with the control thread
// deterministically on one thread.
//
// A run that would go on past the time limit ends with RunAborted, which
// HeadlessPlatform::run turns into "no exit code".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "platform/Platform.h"

namespace kestrel::platform {

// Thrown out of the headless backend when a run goes on for longer than a
// test allows; caught by HeadlessPlatform::run.
struct RunAborted {
    const char* why;
};

class VirtualClock final : public Clock {
public:
    std::int64_t nowMs() override { return now_; }
    void sleepMs(std::uint32_t ms) override;

    // Runs `event` once when the virtual time reaches `atMs` (at once, at the
    // next sleep, when that time has passed already).
    void at(std::int64_t atMs, std::function<void()> event);
    // Runs `tick` every `periodMs`, the first time one period from now.
    void every(std::uint32_t periodMs, std::function<void()> tick);

    // Moves the clock without sleeping and without running events: a clock
    // set back (or forward) by the system.
    void jump(std::int64_t deltaMs) { now_ += deltaMs; }

    void setTimeLimitMs(std::int64_t limit) { limitMs_ = limit; }
    std::int64_t timeLimitMs() const { return limitMs_; }
    // Milliseconds slept in total (unlike nowMs, jumps do not count).
    std::int64_t sleptMs() const { return slept_; }

private:
    struct Event {
        std::function<void()> run;
        std::uint32_t periodMs = 0;  // 0: once
    };
    void runDueEvents(std::int64_t until);

    std::int64_t now_ = 0;
    std::int64_t slept_ = 0;
    std::int64_t limitMs_ = 600'000;
    std::uint64_t sequence_ = 0;
    bool running_ = false;
    std::multimap<std::pair<std::int64_t, std::uint64_t>, Event> events_;
};

}  // namespace kestrel::platform
