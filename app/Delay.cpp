#include "app/Delay.h"

#include <cmath>
#include <cstdint>

namespace kestrel {

void delay(double seconds, ErrorState& errors, platform::Clock& clock, EventChecker& checker, platform::WakeUp* wake) {
    if (errors.isPending()) return;
    // Written as "not inside" so that a NaN is refused too.
    if (!(seconds >= 0.0 && seconds <= kLongestDelaySeconds)) {
        errors.raiseError(ErrorNumber::IllegalFunctionCall);
        return;
    }
    const bool waitWhole = wake != nullptr && clock.wakesOnRing();
    long double target = static_cast<long double>(seconds) * 1000.0L;
    // The slices end on the whole millisecond below a fractional target
    // (0.1 s is a hair over 100 ms in binary); the wait in one piece ends
    // there too, rather than sleeping 1 ms more for the hair.
    if (waitWhole && target >= 1.0L) target = std::floor(target);
    std::int64_t start = clock.nowMs();
    std::int64_t last = start;
    for (;;) {
        const std::int64_t now = clock.nowMs();
        if (now < last) start -= last - now;
        last = now;
        const auto elapsed = static_cast<long double>(now - start);
        if (elapsed >= target) return;
        auto remaining = static_cast<std::int64_t>(target - elapsed);  // toward zero
        if (remaining == 0) remaining = 1;
        if (remaining < 10) {
            clock.sleepMs(static_cast<std::uint32_t>(remaining));
            return;
        }
        if (waitWhole) {
            // At most 2147483.647 s: fits.
            clock.waitMs(static_cast<std::uint32_t>(remaining), *wake);
        } else {
            clock.sleepMs(9);
        }
        checker.checkEvents(0);
    }
}

}  // namespace kestrel
