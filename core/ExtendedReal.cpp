#include "core/ExtendedReal.h"

#include "core/ExactDecimal.h"
#include "core/ExtendedRealRounding.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrel {

namespace {

using extended_real_detail::kBias;
using extended_real_detail::kIntegerBit;
using extended_real_detail::kMaxExponent;
using extended_real_detail::roundPack;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

// ------------------------------------------------------------- 128-bit parts
// Written with 64-bit words only: armhf has no 128-bit integer type.

struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

Wide multiply64(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t highHigh = aHigh * bHigh;
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
    Wide r;
    r.low = (middle << 32) | (lowLow & 0xFFFFFFFFu);
    r.high = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
    return r;
}

// high:low / divisor, for a divisor with its top bit set and high below it
// (the quotient fits in 64 bits): two steps of 32-bit quotient digits, each
// estimated from the divisor's top half and corrected (Knuth's algorithm D
// for two digits). The remainder is stored.
//
// There is no add-back step: with a divisor of only two 32-bit digits, the
// test in each correcting loop weighs the estimated digit against the whole
// divisor (top digit through `estimate`, low digit through divisorLow)
// and the whole partial dividend, not an approximation of them. The digit
// it leaves is therefore the true one, and the subtraction after it never
// goes below zero, which is the case algorithm D adds back for when the
// divisor has digits its test does not see.
std::uint64_t divide128(std::uint64_t high, std::uint64_t low, std::uint64_t divisor, std::uint64_t& remainder) {
    constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
    const std::uint64_t divisorHigh = divisor >> 32;
    const std::uint64_t divisorLow = divisor & 0xFFFFFFFFu;
    const std::uint64_t lowHigh = low >> 32;
    const std::uint64_t lowLow = low & 0xFFFFFFFFu;
    std::uint64_t q1 = high / divisorHigh;
    std::uint64_t estimate = high - q1 * divisorHigh;
    while (q1 >= kBase || q1 * divisorLow > ((estimate << 32) | lowHigh)) {
        --q1;
        estimate += divisorHigh;
        if (estimate >= kBase) break;
    }
    // Exact modulo 2^64: the true value is below the divisor.
    const std::uint64_t middle = (high << 32) + lowHigh - q1 * divisor;
    std::uint64_t q0 = middle / divisorHigh;
    estimate = middle - q0 * divisorHigh;
    while (q0 >= kBase || q0 * divisorLow > ((estimate << 32) | lowLow)) {
        --q0;
        estimate += divisorHigh;
        if (estimate >= kBase) break;
    }
    remainder = (middle << 32) + lowLow - q0 * divisor;
    return (q1 << 32) + q0;
}

// Shifts high:low right by count; every bit shifted out is ORed into the
// lowest bit kept (the sticky bit), so that rounding still sees it.
Wide shiftRightJamming(Wide v, std::int64_t count) {
    if (count <= 0) return v;
    if (count < 64) {
        const bool lost = (v.low << (64 - count)) != 0;
        return {v.high >> count, (v.high << (64 - count)) | (v.low >> count) | (lost ? 1u : 0u)};
    }
    if (count == 64) return {0, v.high | (v.low != 0 ? 1u : 0u)};
    if (count < 128) {
        const bool lost = (v.high << (128 - count)) != 0 || v.low != 0;
        return {0, (v.high >> (count - 64)) | (lost ? 1u : 0u)};
    }
    return {0, (v.high | v.low) != 0 ? 1u : 0u};
}

}  // namespace

// --------------------------------------------------------- rounding, packing

namespace extended_real_detail {

// The value (significand + extra / 2^64) x 2^(exponent - bias - 63), rounded
// to nearest, ties to even, and packed. `significand` has its top bit set
// unless the value is zero or exponent is already 1 for a subnormal; the
// exponent may lie far outside the format (overflow, underflow).
ExtendedReal roundPack(bool negative, std::int64_t exponent, std::uint64_t significand, std::uint64_t extra) {
    const auto sign = static_cast<std::uint16_t>(negative ? 0x8000 : 0);
    if (exponent <= 0) {
        // Below the normal range: a subnormal with exponent field 0 has the
        // weight of field 1, so shift by 1 - exponent, keeping what falls out.
        const Wide shifted = shiftRightJamming({significand, extra}, 1 - exponent);
        significand = shifted.high;
        extra = shifted.low;
        exponent = 0;
    }
    if (extra > kIntegerBit || (extra == kIntegerBit && (significand & 1) != 0)) {
        ++significand;
        if (significand == 0) {
            significand = kIntegerBit;
            ++exponent;
        }
    }
    if (exponent == 0 && (significand & kIntegerBit) != 0) exponent = 1;  // rounded up to the smallest normal
    if (exponent >= kMaxExponent) return ExtendedReal::infinity(negative);
    return ExtendedReal::fromBits(static_cast<std::uint16_t>(sign | exponent), significand);
}

}  // namespace extended_real_detail

namespace {

// As roundPack, for a significand:extra whose top bit need not be set:
// shifted up first. Only a cancellation leaves it low. After a shift of
// more than one place the operands' exponents differed by at most one, so
// their alignment lost no bits and the extra word is exact. With exponents
// further apart the extra word may hold a sticky bit of the alignment, but
// the difference then lost at most its top bit: a shift of one place, after
// which the sticky bit is still set and still below the rounding bit, so
// the rounding sees it as before.
ExtendedReal normalizeRoundPack(bool negative, std::int64_t exponent, std::uint64_t significand, std::uint64_t extra) {
    if (significand == 0 && extra == 0) return ExtendedReal::fromBits(negative ? 0x8000 : 0, 0);
    if (significand == 0) {
        significand = extra;
        extra = 0;
        exponent -= 64;
    }
    const int shift = std::countl_zero(significand);
    if (shift != 0) {
        significand = (significand << shift) | (extra >> (64 - shift));
        extra <<= shift;
        exponent -= shift;
    }
    return roundPack(negative, exponent, significand, extra);
}

// The parts of a finite operand: an exponent with the weight the field has
// (1 for a subnormal) and the significand.
struct Parts {
    bool negative;
    std::int64_t exponent;
    std::uint64_t significand;
};

Parts partsOf(ExtendedReal x) {
    const int field = x.signAndExponent() & 0x7FFF;
    return {x.isNegative(), field == 0 ? 1 : field, x.significand()};
}

// With the top bit of the significand set (it must not be zero).
Parts normalized(Parts p) {
    const int shift = std::countl_zero(p.significand);
    p.significand <<= shift;
    p.exponent -= shift;
    return p;
}

bool isInfinity(ExtendedReal x) { return (x.signAndExponent() & 0x7FFF) == kMaxExponent && !x.isNaN(); }
bool isZero(ExtendedReal x) { return x.significand() == 0 && (x.signAndExponent() & 0x7FFF) != kMaxExponent; }

ExtendedReal quieted(ExtendedReal x) { return ExtendedReal::fromBits(x.signAndExponent(), x.significand() | kQuietBit); }

bool isSignalling(ExtendedReal x) { return x.isNaN() && (x.significand() & kQuietBit) == 0; }

// The x87's choice for an operation with a NaN operand (the rule SoftFloat
// calls 8086): a quiet NaN over a signalling one, else the larger
// significand, else the positive one; quieted.
ExtendedReal propagateNaN(ExtendedReal a, ExtendedReal b) {
    if (a.isNaN() && b.isNaN()) {
        if (isSignalling(a) != isSignalling(b)) return quieted(isSignalling(a) ? b : a);
        const std::uint64_t aBits = a.significand() | kQuietBit;
        const std::uint64_t bBits = b.significand() | kQuietBit;
        if (aBits != bBits) return quieted(aBits > bBits ? a : b);
        return quieted(a.isNegative() ? b : a);  // equal significands: the positive one
    }
    return quieted(a.isNaN() ? a : b);
}

// |a| + |b| with the sign given; both finite.
ExtendedReal addMagnitudes(ExtendedReal a, ExtendedReal b, bool negative) {
    Parts x = partsOf(a);
    Parts y = partsOf(b);
    if (x.exponent < y.exponent) std::swap(x, y);
    const Wide aligned = shiftRightJamming({y.significand, 0}, x.exponent - y.exponent);
    std::uint64_t sum = x.significand + aligned.high;
    std::uint64_t extra = aligned.low;
    std::int64_t exponent = x.exponent;
    if (sum < x.significand) {
        // Carried out of the top bit.
        extra = (sum << 63) | (extra >> 1) | (extra & 1);
        sum = (sum >> 1) | kIntegerBit;
        ++exponent;
    }
    return normalizeRoundPack(negative, exponent, sum, extra);
}

// |a| - |b|, then given the sign of a (negated when |b| is larger); both finite.
ExtendedReal subtractMagnitudes(ExtendedReal a, ExtendedReal b, bool negative) {
    Parts x = partsOf(a);
    Parts y = partsOf(b);
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
        std::swap(x, y);
        negative = !negative;
    }
    // An exact zero is +0 because the rounding is to nearest (rounding
    // downwards would make it -0).
    if (x.exponent == y.exponent && x.significand == y.significand) return ExtendedReal::fromBits(0, 0);
    const Wide aligned = shiftRightJamming({y.significand, 0}, x.exponent - y.exponent);
    // x.significand:0 minus aligned, with the borrow out of the low word.
    const std::uint64_t extra = std::uint64_t{0} - aligned.low;
    const std::uint64_t difference = x.significand - aligned.high - (aligned.low != 0 ? 1 : 0);
    return normalizeRoundPack(negative, x.exponent, difference, extra);
}

}  // namespace

// ----------------------------------------------------------------- operations

ExtendedReal operator+(ExtendedReal a, ExtendedReal b) {
    if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
    if (a.isNegative() == b.isNegative()) {
        if (isInfinity(a)) return a;
        if (isInfinity(b)) return b;
        return addMagnitudes(a, b, a.isNegative());
    }
    if (isInfinity(a)) return isInfinity(b) ? ExtendedReal::defaultNaN() : a;
    if (isInfinity(b)) return b;
    return subtractMagnitudes(a, b, a.isNegative());
}

ExtendedReal operator-(ExtendedReal a, ExtendedReal b) {
    // Before negating: the x87 passes a NaN on with the sign it came with,
    // and the sign decides between two NaNs of equal significand.
    if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
    return a + (-b);
}

ExtendedReal operator*(ExtendedReal a, ExtendedReal b) {
    if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
    const bool negative = a.isNegative() != b.isNegative();
    if (isInfinity(a) || isInfinity(b)) {
        if (isZero(a) || isZero(b)) return ExtendedReal::defaultNaN();
        return ExtendedReal::infinity(negative);
    }
    if (isZero(a) || isZero(b)) return ExtendedReal::fromBits(negative ? 0x8000 : 0, 0);
    const Parts x = normalized(partsOf(a));
    const Parts y = normalized(partsOf(b));
    Wide product = multiply64(x.significand, y.significand);
    std::int64_t exponent = x.exponent + y.exponent - kBias + 1;
    if ((product.high & kIntegerBit) == 0) {
        product.high = (product.high << 1) | (product.low >> 63);
        product.low <<= 1;
        --exponent;
    }
    return roundPack(negative, exponent, product.high, product.low);
}

ExtendedReal operator/(ExtendedReal a, ExtendedReal b) {
    if (a.isNaN() || b.isNaN()) return propagateNaN(a, b);
    const bool negative = a.isNegative() != b.isNegative();
    if (isInfinity(a)) return isInfinity(b) ? ExtendedReal::defaultNaN() : ExtendedReal::infinity(negative);
    if (isInfinity(b)) return ExtendedReal::fromBits(negative ? 0x8000 : 0, 0);
    if (isZero(b)) return isZero(a) ? ExtendedReal::defaultNaN() : ExtendedReal::infinity(negative);
    if (isZero(a)) return ExtendedReal::fromBits(negative ? 0x8000 : 0, 0);
    const Parts x = normalized(partsOf(a));
    const Parts y = normalized(partsOf(b));
    std::int64_t exponent = x.exponent - y.exponent + kBias;
    // A 128-by-64-bit division giving the 64 bits of the significand at
    // once: x / y in [1, 2) as (x / 2):0, in [1/2, 1) as x:0, over y.
    std::uint64_t remainder = 0;
    const std::uint64_t quotient = x.significand >= y.significand
        ? divide128(x.significand >> 1, x.significand << 63, y.significand, remainder)
        : divide128(x.significand, 0, y.significand, remainder);
    if (x.significand < y.significand) --exponent;
    // The rounding bit and the sticky bit from the remainder against half
    // the divisor (2 x remainder may not fit in 64 bits).
    std::uint64_t extra = 0;
    if (remainder != 0) {
        const std::uint64_t rest = y.significand - remainder;   // remainder < divisor
        if (remainder > rest) extra = kIntegerBit | 1;
        else if (remainder == rest) extra = kIntegerBit;
        else extra = 1;
    }
    return roundPack(negative, exponent, quotient, extra);
}

ExtendedReal ExtendedReal::fromDecimal(bool negative, std::string_view digits, std::int64_t exponent) {
    if (digits.size() <= 19 && exponent >= -27 && exponent <= 27) {
        std::uint64_t whole = 0;
        for (const char c : digits) whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
        // 10^k = 5^k x 2^k, and 5^27 still fits in 64 bits.
        const std::int64_t k = exponent < 0 ? -exponent : exponent;
        std::uint64_t five = 1;
        for (std::int64_t i = 0; i < k; ++i) five *= 5;
        const ExtendedReal powerOfFive(five);
        const ExtendedReal power = fromBits(static_cast<std::uint16_t>(powerOfFive.signAndExponent() + k),
                                            powerOfFive.significand());
        const ExtendedReal value = exponent < 0 ? ExtendedReal(whole) / power : ExtendedReal(whole) * power;
        return negative ? -value : value;
    }
    return exactDecimalToExtended(negative, digits, exponent);
}

}  // namespace kestrel
