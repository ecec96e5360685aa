// Win32Clock: the millisecond clock and sleep of the real program.
//
// nowMs counts from the moment the clock object was made (the start of the
// process, since main makes it first) on the performance counter, which
// never goes backwards; callers still cope with a clock that does.
// sleepMs is Sleep: the timer resolution is raised to 1 ms for the whole
// run so that the 9 ms slices of the main loop's waits stay near 9 ms.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

namespace kestrel::platform {

class Win32Clock final : public Clock {
public:
    Win32Clock();
    ~Win32Clock() override;
    std::int64_t nowMs() override;
    void sleepMs(std::uint32_t ms) override;
    // A wait that a ring cuts short (the control thread's delay).
    bool wakesOnRing() const override { return true; }
    void waitMs(std::uint32_t ms, WakeUp& wake) override { wake.waitMs(ms); }

private:
    std::int64_t start_ = 0;
    std::int64_t frequency_ = 1;
};

}  // namespace kestrel::platform
