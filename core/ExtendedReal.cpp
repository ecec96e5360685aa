#include "core/ExtendedReal.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrel {

namespace {

constexpr int kBias = 16383;
constexpr int kMaxExponent = 0x7FFF;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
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

// --------------------------------------------------------- rounding, packing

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

// As roundPack, for a significand:extra whose top bit need not be set:
// shifted up first (exact: only a cancellation leaves it low, and then the
// extra word holds no rounded-away bits).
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

// The x87's choice for an operation with a NaN operand.
ExtendedReal propagateNaN(ExtendedReal a, ExtendedReal b) {
    if (a.isNaN() && b.isNaN()) {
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
    if (x.exponent == y.exponent && x.significand == y.significand) return ExtendedReal::fromBits(0, 0);
    const Wide aligned = shiftRightJamming({y.significand, 0}, x.exponent - y.exponent);
    // x.significand:0 minus aligned, with the borrow out of the low word.
    const std::uint64_t extra = std::uint64_t{0} - aligned.low;
    const std::uint64_t difference = x.significand - aligned.high - (aligned.low != 0 ? 1 : 0);
    return normalizeRoundPack(negative, x.exponent, difference, extra);
}

// ------------------------------------------------------------ big integers
// For the decimal conversion: non-negative, 32-bit words, least significant
// first, no leading zero words.

class BigInteger {
public:
    explicit BigInteger(std::uint32_t value) {
        if (value != 0) words_.push_back(value);
    }

    void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (auto& word : words_) {
            const std::uint64_t product = std::uint64_t{word} * factor + carry;
            word = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) words_.push_back(static_cast<std::uint32_t>(carry));
    }

    void multiplyByPowerOfFive(std::int64_t power);

    // this x other, schoolbook.
    void multiply(const BigInteger& other) {
        if (words_.empty()) return;
        if (other.words_.empty()) {
            words_.clear();
            return;
        }
        std::vector<std::uint32_t> product(words_.size() + other.words_.size(), 0);
        for (std::size_t i = 0; i < words_.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < other.words_.size(); ++j) {
                const std::uint64_t v = std::uint64_t{words_[i]} * other.words_[j] + product[i + j] + carry;
                product[i + j] = static_cast<std::uint32_t>(v);
                carry = v >> 32;
            }
            product[i + other.words_.size()] = static_cast<std::uint32_t>(carry);
        }
        while (!product.empty() && product.back() == 0) product.pop_back();
        words_ = std::move(product);
    }

    void shiftLeft(std::int64_t bits) {
        if (words_.empty() || bits == 0) return;
        const auto wordShift = static_cast<std::size_t>(bits / 32);
        const auto bitShift = static_cast<unsigned>(bits % 32);
        if (bitShift != 0) {
            std::uint32_t carry = 0;
            for (auto& word : words_) {
                const std::uint32_t next = word >> (32 - bitShift);
                word = (word << bitShift) | carry;
                carry = next;
            }
            if (carry != 0) words_.push_back(carry);
        }
        words_.insert(words_.begin(), wordShift, 0);
    }

    std::int64_t bitLength() const {
        if (words_.empty()) return 0;
        return static_cast<std::int64_t>(words_.size()) * 32 - std::countl_zero(words_.back());
    }

    bool isZero() const { return words_.empty(); }

    bool isLessThan(const BigInteger& other) const {
        if (words_.size() != other.words_.size()) return words_.size() < other.words_.size();
        for (std::size_t i = words_.size(); i-- > 0;) {
            if (words_[i] != other.words_[i]) return words_[i] < other.words_[i];
        }
        return false;
    }

    // this -= other, which is not larger.
    void subtract(const BigInteger& other) {
        std::uint64_t borrow = 0;
        for (std::size_t i = 0; i < words_.size(); ++i) {
            const std::uint64_t take = (i < other.words_.size() ? other.words_[i] : 0) + borrow;
            borrow = take > words_[i] ? 1 : 0;
            words_[i] = static_cast<std::uint32_t>(std::uint64_t{words_[i]} - take);
        }
        while (!words_.empty() && words_.back() == 0) words_.pop_back();
    }

private:
    std::vector<std::uint32_t> words_;
};

// 5^(2^i) for i = 0..14, made once: a power of five up to 5^32767 is a
// product of at most fifteen of them.
const std::vector<BigInteger>& powersOfFive() {
    static const std::vector<BigInteger> table = [] {
        std::vector<BigInteger> powers;
        powers.emplace_back(5);
        for (int i = 1; i < 15; ++i) {
            BigInteger square = powers.back();
            square.multiply(powers.back());
            powers.push_back(std::move(square));
        }
        return powers;
    }();
    return table;
}

void BigInteger::multiplyByPowerOfFive(std::int64_t power) {
    // Small powers in one pass of small factors; large ones from the table.
    if (power < 40) {
        constexpr std::uint32_t kFive13 = 1220703125;  // the largest power of five in 32 bits
        for (; power >= 13; power -= 13) multiplyAdd(kFive13, 0);
        std::uint32_t rest = 1;
        for (; power > 0; --power) rest *= 5;
        multiplyAdd(rest, 0);
        return;
    }
    const auto& table = powersOfFive();
    for (std::size_t i = 0; i < table.size() && power != 0; ++i, power >>= 1) {
        if ((power & 1) != 0) multiply(table[i]);
    }
}

// Digits enough to tell every case apart: a number halfway between two
// neighbours of the format is a multiple of 2^-16446 below 2^16384 and
// needs at most 11,515 significant digits. A longer text is cut here, with
// a non-zero digit appended when a non-zero one was cut: no halfway number
// lies strictly between the cut text and that, so both round alike.
constexpr std::size_t kDecisiveDigits = 11600;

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

std::int64_t ExtendedReal::roundToInteger() const {
    constexpr std::int64_t kOutside = INT64_MIN;
    const int field = signExponent_ & 0x7FFF;
    if (field == kMaxExponent) return kOutside;
    // value = significand x 2^-fractionBits
    const int fractionBits = kBias + 63 - (field == 0 ? 1 : field);
    if (fractionBits <= 0) return kOutside;   // 2^63 or more: only -2^63 fits, and that is INT64_MIN
    if (fractionBits > 64) return 0;          // below one half
    const std::uint64_t whole = fractionBits == 64 ? 0 : significand_ >> fractionBits;
    const std::uint64_t fraction = fractionBits == 64 ? significand_ : significand_ & ((std::uint64_t{1} << fractionBits) - 1);
    const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
    const std::uint64_t rounded = whole + ((fraction > half || (fraction == half && (whole & 1) != 0)) ? 1 : 0);
    if (rounded > static_cast<std::uint64_t>(INT64_MAX)) return kOutside;
    const auto magnitude = static_cast<std::int64_t>(rounded);
    return isNegative() ? -magnitude : magnitude;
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
    return fromDecimalPlain(negative, digits, exponent);
}

ExtendedReal ExtendedReal::fromDecimalPlain(bool negative, std::string_view digits, std::int64_t exponent) {
    const auto zero = fromBits(negative ? 0x8000 : 0, 0);
    // Leading and trailing zeros carry no value.
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) return zero;
    digits.remove_prefix(first);
    const std::size_t last = digits.find_last_not_of('0');
    exponent += static_cast<std::int64_t>(digits.size() - 1 - last);
    digits = digits.substr(0, last + 1);
    bool cut = false;
    if (digits.size() > kDecisiveDigits) {
        exponent += static_cast<std::int64_t>(digits.size() - kDecisiveDigits);
        digits = digits.substr(0, kDecisiveDigits);
        cut = true;   // the last digit cut off was non-zero: the text ended in one
    }
    // value = d1.d2... x 10^magnitude; 10^4933 is beyond the largest value,
    // and anything below 10^-4952 is below half the smallest subnormal.
    const std::int64_t magnitude = exponent + static_cast<std::int64_t>(digits.size()) - 1;
    if (magnitude >= 4933) return infinity(negative);
    if (magnitude < -4952) return zero;

    BigInteger numerator(0);
    for (std::size_t i = 0; i < digits.size(); i += 9) {
        std::uint32_t chunk = 0;
        std::uint32_t scale = 1;
        for (std::size_t j = i; j < std::min(digits.size(), i + 9); ++j) {
            chunk = chunk * 10 + static_cast<std::uint32_t>(digits[j] - '0');
            scale *= 10;
        }
        numerator.multiplyAdd(scale, chunk);
    }
    if (cut) {
        numerator.multiplyAdd(10, 1);
        --exponent;
    }
    // value = numerator / denominator x 2^exponent, the powers of ten split
    // into powers of five (in the integers) and of two (in the exponent).
    BigInteger denominator(1);
    if (exponent >= 0) numerator.multiplyByPowerOfFive(exponent);
    else denominator.multiplyByPowerOfFive(-exponent);
    // Scale one of them by a power of two so that the quotient lies in
    // [1, 2): its first bit is then the integer bit.
    std::int64_t scale = denominator.bitLength() - numerator.bitLength();
    if (scale >= 0) numerator.shiftLeft(scale);
    else denominator.shiftLeft(-scale);
    if (numerator.isLessThan(denominator)) {
        numerator.shiftLeft(1);
        ++scale;
    }
    // Restoring division, 64 bits and one for rounding; the rest is sticky.
    std::uint64_t quotient = 0;
    for (int i = 0; i < 64; ++i) {
        quotient <<= 1;
        if (!numerator.isLessThan(denominator)) {
            numerator.subtract(denominator);
            quotient |= 1;
        }
        numerator.shiftLeft(1);
    }
    std::uint64_t extra = 0;
    if (!numerator.isLessThan(denominator)) {
        numerator.subtract(denominator);
        extra = kIntegerBit;
    }
    if (!numerator.isZero()) extra |= 1;
    return roundPack(negative, exponent - scale + kBias, quotient, extra);
}

}  // namespace kestrel
