#include "core/ExactDecimal.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <utility>
#include <vector>

#include "core/ExtendedRealRounding.h"

namespace kestrel {
namespace {

using extended_real_detail::kBias;
using extended_real_detail::kIntegerBit;
using extended_real_detail::roundPack;

// Non-negative, 32-bit words, least significant first, no leading zero words.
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
    // The table reaches 5^32767. exactDecimalToExtended keeps every power
    // far below that: it cuts the digits at kDecisiveDigits and settles a
    // magnitude beyond the format's range before it multiplies.
    assert(power >= 0 && power < (std::int64_t{1} << 15));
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

ExtendedReal exactDecimalToExtended(bool negative, std::string_view digits, std::int64_t exponent) {
    const auto zero = ExtendedReal::fromBits(negative ? 0x8000 : 0, 0);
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
    if (magnitude >= 4933) return ExtendedReal::infinity(negative);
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
