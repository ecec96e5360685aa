/*
 * Reads the performance counter against a start value taken in the constructor and scales the
 * difference to milliseconds.
 */
#include "platform/win32/Win32Clock.h"

#include <windows.h>
#include <timeapi.h>

namespace kestrel::platform {

namespace {
std::int64_t counterNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}
}  // namespace

Win32Clock::Win32Clock() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    frequency_ = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
    start_ = counterNow();
    // Must be matched by timeEndPeriod with the same value, which the destructor does.
    timeBeginPeriod(1);
}

Win32Clock::~Win32Clock() { timeEndPeriod(1); }

std::int64_t Win32Clock::nowMs() {
    // At 10,000,000 ticks a second, 25,000,000 ticks give 2 * 1000 + 500 = 2500 ms.
    const std::int64_t ticks = counterNow() - start_;
    // Split to keep ticks * 1000 from overflowing on a long run.
    return ticks / frequency_ * 1000 + ticks % frequency_ * 1000 / frequency_;
}

void Win32Clock::sleepMs(std::uint32_t ms) { Sleep(ms); }

}  // namespace kestrel::platform
