#include "app/Delay.h"

#include <cmath>
#include <cstdint>

namespace kestrel {

namespace {

// seconds x 1000, exactly, as whole milliseconds and whether a fraction of
// one is left: the double's 53-bit significand times 1000 fits in 64 bits.
// (Integers, not a wider floating type, so that it is the same on every
// processor: 0.018 s is a hair under 18 ms everywhere.)
struct Milliseconds {
    std::int64_t whole;
    bool fraction;
};

Milliseconds exactMilliseconds(double seconds) {
    int exponent = 0;
    const double mantissa = std::frexp(seconds, &exponent);   // [0.5, 1), or 0
    const auto scaled = static_cast<std::uint64_t>(std::ldexp(mantissa, 53)) * 1000;   // below 2^63
    // seconds x 1000 = scaled x 2^-shift; below 2^22 seconds, shift is at least 31.
    const int shift = 53 - exponent;
    if (shift >= 64) return {0, scaled != 0};
    return {static_cast<std::int64_t>(scaled >> shift), (scaled & ((std::uint64_t{1} << shift) - 1)) != 0};
}

}  // namespace

void delay(double seconds, ErrorState& errors, platform::Clock& clock, EventChecker& checker, platform::WakeUp* wake) {
    if (errors.isPending()) return;
    // Written as "not inside" so that a NaN is refused too.
    if (!(seconds >= 0.0 && seconds <= kLongestDelaySeconds)) {
        errors.raiseError(ErrorNumber::IllegalFunctionCall);
        return;
    }
    const bool waitWhole = wake != nullptr && clock.wakesOnRing();
    Milliseconds target = exactMilliseconds(seconds);
    // The slices end on the whole millisecond below a fractional target
    // (0.1 s is a hair over 100 ms in binary); the wait in one piece ends
    // there too, rather than sleeping 1 ms more for the hair.
    if (waitWhole && target.whole >= 1) target.fraction = false;
    std::int64_t start = clock.nowMs();
    std::int64_t last = start;
    for (;;) {
        const std::int64_t now = clock.nowMs();
        if (now < last) start -= last - now;
        last = now;
        const std::int64_t elapsed = now - start;
        if (elapsed > target.whole || (elapsed == target.whole && !target.fraction)) return;
        auto remaining = target.whole - elapsed;  // what is left, cut toward zero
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
