// SteadyClock: the millisecond clock and sleep of the desktop program.
//
// nowMs counts whole milliseconds from the moment the clock object was made
// (the start of the process, since the entry point makes it first) on
// std::chrono::steady_clock, which never goes backwards; callers still cope
// with a clock that does. sleepMs sleeps the calling thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/Platform.h"

namespace kestrel::platform {

class SteadyClock final : public Clock {
public:
    std::int64_t nowMs() override;
    void sleepMs(std::uint32_t ms) override;
    // A wait that a ring cuts short (the control thread's delay).
    bool wakesOnRing() const override { return true; }
    void waitMs(std::uint32_t ms, WakeUp& wake) override { wake.waitMs(ms); }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace kestrel::platform
