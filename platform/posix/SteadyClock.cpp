/*
 * Measures time from start_, taken at construction; the cast to milliseconds drops the fraction,
 * so 1.9 ms reads as 1.
 */
#include "platform/posix/SteadyClock.h"

#include <thread>

namespace kestrel::platform {

std::int64_t SteadyClock::nowMs() {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void SteadyClock::sleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace kestrel::platform
