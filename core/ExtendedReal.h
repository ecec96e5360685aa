// ExtendedReal: the x87 80-bit extended format in software, for processors
// whose long double is something else (a 128-bit quad on arm64, a plain
// double on armhf).
//
// Every position on the chart comes from extended arithmetic: a 64-bit
// significand with an explicit integer bit and a 15-bit exponent biased by
// 16383. Another format would move spots, so on those processors the
// program computes in this type instead, and on x86-64 it can be built with
// it (KESTREL_PORTABLE_REAL) so that every test of the chart also tests it.
//
// Only what the program uses is here: from a 64-bit integer, from an exactly
// representable double (constexpr, for constants such as 2.5), from decimal
// digits with a decimal exponent, +, -, x, /, negation, the comparisons and
// the nearest 64-bit integer. Each gives what IEEE 754 prescribes for this
// format under round-to-nearest, ties to even: correctly rounded, gradual
// underflow, infinities, signed zeros. An invalid operation (inf - inf,
// 0 x inf, 0 / 0, inf / inf) gives the x87's default NaN (sign set,
// significand C000000000000000). A NaN operand comes through quieted, as on
// the x87: of two NaNs a quiet one wins over a signalling one, and between
// two of a kind the larger significand, the positive one on a tie. A
// signalling NaN double becomes a quiet NaN, as loading it does on the x87.
// The program itself never makes a signalling NaN. There are no flags and
// no other rounding modes. Unnormal encodings are never produced; operands
// are taken to be well-formed.
//
// The representation is the x87's own bit layout, so the value of a long
// double on x86-64 and of an ExtendedReal with the same bits are the same
// number (tests/support/RealBridge.h converts).
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace kestrel {

class ExtendedReal {
public:
    // Positive zero.
    constexpr ExtendedReal() = default;

    // Any integer, rounded to nearest (exact up to 64 significant bits).
    template <std::integral T>
    constexpr explicit ExtendedReal(T value) {
        if constexpr (std::is_signed_v<T>) {
            const bool negative = value < 0;
            const auto magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                            : static_cast<std::uint64_t>(value);
            *this = fromMagnitude(negative, magnitude);
        } else {
            *this = fromMagnitude(false, static_cast<std::uint64_t>(value));
        }
    }

    // A double, exactly (every finite double is representable): for
    // constants, which are then the same bits on every processor.
    constexpr explicit ExtendedReal(double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        const auto sign = static_cast<std::uint16_t>((bits >> 63) << 15);
        const auto exponent = static_cast<int>((bits >> 52) & 0x7FF);
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        if (exponent == 0x7FF) {
            // An infinity, or a NaN, quieted.
            signExponent_ = static_cast<std::uint16_t>(sign | 0x7FFF);
            significand_ = (std::uint64_t{1} << 63) | (fraction << 11) | (fraction != 0 ? std::uint64_t{1} << 62 : 0);
        } else if (exponent == 0 && fraction == 0) {
            signExponent_ = sign;
        } else if (exponent == 0) {
            // A subnormal double: normal here.
            const int lead = std::countl_zero(fraction);
            significand_ = fraction << lead;
            signExponent_ = static_cast<std::uint16_t>(sign | (16383 - 1022 + 11 - lead));
        } else {
            significand_ = (std::uint64_t{1} << 63) | (fraction << 11);
            signExponent_ = static_cast<std::uint16_t>(sign | (exponent - 1023 + 16383));
        }
    }

    // The value with these bits: sign and exponent as the x87 keeps them
    // in its top 16 bits, and the significand with its integer bit.
    static constexpr ExtendedReal fromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
        ExtendedReal r;
        r.signExponent_ = signAndExponent;
        r.significand_ = significand;
        return r;
    }
    constexpr std::uint16_t signAndExponent() const { return signExponent_; }
    constexpr std::uint64_t significand() const { return significand_; }

    // The decimal digits (no sign, at least one, '0'..'9' only) times ten
    // to the exponent, correctly rounded whatever their number and the
    // exponent. Overflow gives an infinity, underflow a zero of the sign.
    // Up to 19 digits with an exponent of at most 27 either way (a time or an
    // SNR with a fraction) take a shortcut: both the digits and the power of
    // ten are exact here, so one correctly rounded x or / is the answer.
    static ExtendedReal fromDecimal(bool negative, std::string_view digits, std::int64_t exponent);

    static constexpr ExtendedReal infinity(bool negative) {
        return fromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | 0x7FFF), std::uint64_t{1} << 63);
    }
    static constexpr ExtendedReal defaultNaN() { return fromBits(0xFFFF, std::uint64_t{3} << 62); }

    constexpr bool isNaN() const {
        return (signExponent_ & 0x7FFF) == 0x7FFF && (significand_ << 1) != 0;
    }
    constexpr bool isNegative() const { return (signExponent_ & 0x8000) != 0; }

    // Nearest integer, halves to even; INT64_MIN outside the 64-bit range
    // and for a NaN, as the x87's own conversion gives. Inline: the plot of
    // every spot rounds twice, also with long double on x86-64, whose bits
    // are this type's (text/TextConversions.cpp).
    constexpr std::int64_t roundToInteger() const {
        constexpr std::int64_t kOutside = INT64_MIN;
        const int field = signExponent_ & 0x7FFF;
        if (field == 0x7FFF) return kOutside;
        // value = significand x 2^-fractionBits
        const int fractionBits = 16383 + 63 - (field == 0 ? 1 : field);
        if (fractionBits <= 0) return kOutside;  // 2^63 or more: only -2^63 fits, and that is INT64_MIN
        if (fractionBits > 64) return 0;         // below one half
        const std::uint64_t whole = fractionBits == 64 ? 0 : significand_ >> fractionBits;
        const std::uint64_t fraction =
            fractionBits == 64 ? significand_ : significand_ & ((std::uint64_t{1} << fractionBits) - 1);
        const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
        const std::uint64_t rounded = whole + ((fraction > half || (fraction == half && (whole & 1) != 0)) ? 1 : 0);
        if (rounded > static_cast<std::uint64_t>(INT64_MAX)) return kOutside;
        const auto magnitude = static_cast<std::int64_t>(rounded);
        return isNegative() ? -magnitude : magnitude;
    }

    friend constexpr ExtendedReal operator-(ExtendedReal a) {
        a.signExponent_ ^= 0x8000;
        return a;
    }
    friend ExtendedReal operator+(ExtendedReal a, ExtendedReal b);
    friend ExtendedReal operator-(ExtendedReal a, ExtendedReal b);
    friend ExtendedReal operator*(ExtendedReal a, ExtendedReal b);
    friend ExtendedReal operator/(ExtendedReal a, ExtendedReal b);
    ExtendedReal& operator+=(ExtendedReal b) { return *this = *this + b; }
    ExtendedReal& operator-=(ExtendedReal b) { return *this = *this - b; }
    ExtendedReal& operator*=(ExtendedReal b) { return *this = *this * b; }
    ExtendedReal& operator/=(ExtendedReal b) { return *this = *this / b; }

    // IEEE comparisons: a NaN is unordered (only != holds), -0 equals +0.
    friend constexpr bool operator==(ExtendedReal a, ExtendedReal b) { return compare(a, b) == 0; }
    friend constexpr bool operator<(ExtendedReal a, ExtendedReal b) { return compare(a, b) == -1; }
    friend constexpr bool operator>(ExtendedReal a, ExtendedReal b) { return compare(a, b) == 1; }
    friend constexpr bool operator<=(ExtendedReal a, ExtendedReal b) {
        const int c = compare(a, b);
        return c == -1 || c == 0;
    }
    friend constexpr bool operator>=(ExtendedReal a, ExtendedReal b) {
        const int c = compare(a, b);
        return c == 1 || c == 0;
    }

private:
    // -1, 0, 1, or 2 for unordered.
    static constexpr int compare(ExtendedReal a, ExtendedReal b) {
        if (a.isNaN() || b.isNaN()) return 2;
        const bool aZero = a.significand_ == 0;
        const bool bZero = b.significand_ == 0;
        if (aZero && bZero) return 0;
        const bool aNegative = a.isNegative() && !aZero;
        const bool bNegative = b.isNegative() && !bZero;
        if (aNegative != bNegative) return aNegative ? -1 : 1;
        // Same sign: exponent, then significand, orders the magnitudes.
        const int aExponent = a.signExponent_ & 0x7FFF;
        const int bExponent = b.signExponent_ & 0x7FFF;
        int magnitude = 0;
        if (aExponent != bExponent) magnitude = aExponent < bExponent ? -1 : 1;
        else if (a.significand_ != b.significand_) magnitude = a.significand_ < b.significand_ ? -1 : 1;
        return aNegative ? -magnitude : magnitude;
    }

    static constexpr ExtendedReal fromMagnitude(bool negative, std::uint64_t magnitude) {
        ExtendedReal r;
        if (magnitude != 0) {
            const int lead = std::countl_zero(magnitude);
            r.significand_ = magnitude << lead;
            r.signExponent_ = static_cast<std::uint16_t>(16383 + 63 - lead);
        }
        if (negative) r.signExponent_ = static_cast<std::uint16_t>(r.signExponent_ | 0x8000);
        return r;
    }

    std::uint64_t significand_ = 0;
    std::uint16_t signExponent_ = 0;
};

}  // namespace kestrel
