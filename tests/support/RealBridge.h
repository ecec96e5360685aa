// RealBridge: Real to and from long double, and a Real shown bit for bit,
// for tests that take long double (the processor's own arithmetic) as the
// reference.
//
// Where long double is the x87 format (x86-64), both types hold the same
// ten bytes and the bridge copies them: exact for every value, NaN payloads
// included. Elsewhere it goes through frexp and ldexp: exact for every
// value both formats hold (a quad holds every extended value; a double on
// armhf does not), so tests that need the x87 reference itself carry the
// CTest label x87.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/ExtendedReal.h"
#include "text/TextConversions.h"

namespace kestrel::test {

inline constexpr bool kLongDoubleIsX87 = std::numeric_limits<long double>::digits == 64 &&
                                         std::numeric_limits<long double>::max_exponent == 16384;

// The x87 bits of an ExtendedReal as a long double and back.
inline long double toLongDouble(ExtendedReal value) {
    if constexpr (kLongDoubleIsX87) {
        long double out = 0;
        const std::uint64_t significand = value.significand();
        const std::uint16_t signAndExponent = value.signAndExponent();
        std::memcpy(&out, &significand, sizeof significand);
        std::memcpy(reinterpret_cast<unsigned char*>(&out) + sizeof significand, &signAndExponent,
                    sizeof signAndExponent);
        return out;
    } else {
        const int field = value.signAndExponent() & 0x7FFF;
        const long double sign = value.isNegative() ? -1.0L : 1.0L;
        if (value.isNaN()) return std::numeric_limits<long double>::quiet_NaN();
        if (field == 0x7FFF) return sign * std::numeric_limits<long double>::infinity();
        return sign * std::ldexp(static_cast<long double>(value.significand()), (field == 0 ? 1 : field) - 16383 - 63);
    }
}

inline ExtendedReal toExtendedReal(long double value) {
    if constexpr (kLongDoubleIsX87) {
        std::uint64_t significand = 0;
        std::uint16_t signAndExponent = 0;
        std::memcpy(&significand, &value, sizeof significand);
        std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&value) + sizeof significand,
                    sizeof signAndExponent);
        return ExtendedReal::fromBits(signAndExponent, significand);
    } else {
        if (std::isnan(value)) return ExtendedReal::defaultNaN();
        if (std::isinf(value)) return ExtendedReal::infinity(value < 0);
        const bool negative = std::signbit(value);
        if (value == 0) return negative ? -ExtendedReal() : ExtendedReal();
        int exponent = 0;
        const long double fraction = std::frexp(std::fabs(value), &exponent);   // [0.5, 1)
        const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
        // significand x 2^(exponent - 64), with its top bit set.
        int field = exponent - 1 + 16383;
        std::uint64_t bits = significand;
        if (field <= 0) {
            bits = 1 - field >= 64 ? 0 : significand >> (1 - field);
            field = 0;
        }
        return ExtendedReal::fromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | field), bits);
    }
}

#if defined(KESTREL_PORTABLE_REAL)
inline Real toReal(long double value) { return toExtendedReal(value); }
inline long double fromReal(Real value) { return toLongDouble(value); }
#else
inline Real toReal(long double value) { return value; }
inline long double fromReal(Real value) { return value; }
#endif

// "0x1.8p+1 [4000:c000000000000000]": the value as the C library shows a
// long double, then sign and exponent and the significand, so that two
// Reals that differ in the last bit (or a NaN's payload) show it.
inline std::string realText(Real value) {
    const ExtendedReal bits = [&] {
#if defined(KESTREL_PORTABLE_REAL)
        return value;
#else
        return toExtendedReal(value);
#endif
    }();
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%La [%04x:%016llx]", fromReal(value),
                  static_cast<unsigned>(bits.signAndExponent()), static_cast<unsigned long long>(bits.significand()));
    return buffer;
}

}  // namespace kestrel::test
