// ExtendedReal against the processor's own x87 arithmetic (long double on
// x86-64), bit for bit, on random operands drawn where a software version
// goes wrong: ties at every exponent, results at and across the underflow
// and overflow thresholds, subnormal operands, cancellation, integers near
// 2^63, and decimal texts of up to 1,000 digits next to a halfway point
// (against glibc's strtold, correctly rounded for any length).
//
// KESTREL_ARITH_CASES=N sets the cases per operation (default 10^6, 10^5
// under the sanitizers; the long decimal texts are a fiftieth of it), and
// KESTREL_ARITH_SEED=S the seed, for the long run:
//   KESTREL_ARITH_CASES=200000000 tests/core/extended_real_differential_test
// NaNs are compared as NaNs, not by payload: which operand's payload the
// x87 passes on depends on the operand order the compiler chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/ExactDecimal.h"
#include "core/ExtendedReal.h"
#include "tests/support/RealBridge.h"

namespace kestrel {
namespace {

using test::toExtendedReal;
using test::toLongDouble;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::uint64_t kDefaultCases = 100000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr std::uint64_t kDefaultCases = 100000;
#else
constexpr std::uint64_t kDefaultCases = 1000000;
#endif
#else
constexpr std::uint64_t kDefaultCases = 1000000;
#endif

std::uint64_t caseCount() {
    const char* text = std::getenv("KESTREL_ARITH_CASES");
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : kDefaultCases;
}

std::uint64_t seed() {
    const char* text = std::getenv("KESTREL_ARITH_SEED");
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : 20261216;
}

// Same value, or both NaN.
bool same(ExtendedReal got, long double expected) {
    if (std::isnan(expected)) return got.isNaN();
    const ExtendedReal want = toExtendedReal(expected);
    return got.signAndExponent() == want.signAndExponent() && got.significand() == want.significand();
}

std::string shown(ExtendedReal x) { return test::realText(test::toReal(toLongDouble(x))); }

// Operands where things go wrong.
class Operands {
public:
    explicit Operands(std::uint64_t s) : rng_(s) {}

    std::uint64_t bits() { return rng_(); }
    std::uint64_t below(std::uint64_t n) { return rng_() % n; }
    // A count or position below n (a size_t, 32 bits on armhf).
    std::size_t count(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }

    // A significand: random, or with many trailing zeros (so that sums and
    // products land on ties), or runs of ones and zeros.
    std::uint64_t significand() {
        switch (below(7)) {
            case 0: case 1: return rng_();
            case 6: {
                // The integer bit and two more: shifted into place, one is the
                // rounding bit and the other only sticky, the tie's undoing.
                const auto k = below(63);
                return (std::uint64_t{1} << 63) | (std::uint64_t{1} << k) | (std::uint64_t{1} << below(k + 1));
            }
            case 2: { const auto zeros = below(64); return zeros == 63 ? 0 : (rng_() >> zeros) << zeros; }
            case 3: { const auto zeros = below(64); return (~std::uint64_t{0} >> zeros) << zeros; }
            case 4: return (std::uint64_t{1} << 63) | (std::uint64_t{1} << below(63));
            default: { const auto zeros = 40 + below(24); return zeros >= 64 ? 0 : (rng_() >> zeros) << zeros; }
        }
    }

    // An exponent field: the whole range, near one, near the bottom (the
    // subnormals and the smallest normals), near the top.
    int exponent() {
        switch (below(5)) {
            case 0: return static_cast<int>(below(0x7FFF));
            case 1: return 16383 - 80 + static_cast<int>(below(160));
            case 2: return static_cast<int>(below(140));
            case 3: return 0x7FFE - static_cast<int>(below(140));
            default: return 16383 - 8 + static_cast<int>(below(80));
        }
    }

    ExtendedReal finite() {
        const int field = exponent();
        std::uint64_t sig = significand();
        // A well-formed encoding: the integer bit set exactly for normals.
        if (field == 0) sig &= ~(std::uint64_t{1} << 63);
        else sig |= std::uint64_t{1} << 63;
        const auto sign = static_cast<std::uint16_t>(below(2) != 0 ? 0x8000 : 0);
        return ExtendedReal::fromBits(static_cast<std::uint16_t>(sign | field), sig);
    }

    ExtendedReal special() {
        const bool negative = below(2) != 0;
        switch (below(9)) {
            case 0: return negative ? -ExtendedReal() : ExtendedReal();
            case 1: return ExtendedReal::infinity(negative);
            case 2: return ExtendedReal::fromBits(0x7FFF, (std::uint64_t{3} << 62) | (rng_() >> 3));     // quiet NaN
            case 3: return ExtendedReal::fromBits(negative ? 0x8000 : 0, 1);                             // smallest subnormal
            case 4: return ExtendedReal::fromBits(negative ? 0xFFFE : 0x7FFE, ~std::uint64_t{0});        // largest finite
            case 5: return ExtendedReal::fromBits(negative ? 0x8001 : 1, std::uint64_t{1} << 63);       // smallest normal
            case 6: return ExtendedReal::fromBits(negative ? 0x8000 : 0, ~std::uint64_t{0} >> 1);       // largest subnormal
            case 7: return ExtendedReal(std::int64_t{1} << 62) * ExtendedReal(2.0) + ExtendedReal(static_cast<std::int64_t>(below(5)) - 2);
            default: return ExtendedReal(1.0);
        }
    }

    ExtendedReal any() { return below(12) == 0 ? special() : finite(); }

    // A second operand tied to the first: close in exponent (cancellation,
    // ties in sums), a power of two (ties in quotients below the normal
    // range), the same value, or anything.
    ExtendedReal partner(ExtendedReal a) {
        const int field = a.signAndExponent() & 0x7FFF;
        switch (below(6)) {
            case 0: {
                const int shifted = std::clamp(field + static_cast<int>(below(140)) - 70, 1, 0x7FFE);
                const std::uint64_t sig = below(2) != 0 ? a.significand() ^ (significand() >> below(64)) : significand();
                return ExtendedReal::fromBits(static_cast<std::uint16_t>((below(2) != 0 ? 0x8000 : 0) | shifted),
                                              sig | (std::uint64_t{1} << 63));
            }
            case 1: {
                const int shifted = static_cast<int>(below(0x7FFE)) + 1;
                return ExtendedReal::fromBits(static_cast<std::uint16_t>((below(2) != 0 ? 0x8000 : 0) | shifted),
                                              std::uint64_t{1} << 63);
            }
            case 2: return below(2) != 0 ? a : -a;
            default: return any();
        }
    }

private:
    std::mt19937_64 rng_;
};

template <typename Operation, typename Reference>
void compareBinary(const char* name, Operation operation, Reference reference, std::uint64_t offset) {
    Operands draw(seed() + offset);
    const std::uint64_t cases = caseCount();
    std::uint64_t failures = 0;
    for (std::uint64_t i = 0; i < cases && failures < 10; ++i) {
        const ExtendedReal a = draw.any();
        const ExtendedReal b = draw.below(2) != 0 ? draw.partner(a) : draw.any();
        const ExtendedReal got = operation(a, b);
        const long double expected = reference(toLongDouble(a), toLongDouble(b));
        if (!same(got, expected)) {
            ++failures;
            ADD_FAILURE() << name << " of " << shown(a) << " and " << shown(b) << " gave " << shown(got)
                          << ", the x87 " << shown(toExtendedReal(expected));
        }
    }
}

TEST(ExtendedRealDifferential, Add) {
    compareBinary("sum", [](ExtendedReal a, ExtendedReal b) { return a + b; },
                  [](long double a, long double b) { return a + b; }, 1);
}

TEST(ExtendedRealDifferential, Subtract) {
    compareBinary("difference", [](ExtendedReal a, ExtendedReal b) { return a - b; },
                  [](long double a, long double b) { return a - b; }, 2);
}

TEST(ExtendedRealDifferential, Multiply) {
    compareBinary("product", [](ExtendedReal a, ExtendedReal b) { return a * b; },
                  [](long double a, long double b) { return a * b; }, 3);
}

TEST(ExtendedRealDifferential, Divide) {
    compareBinary("quotient", [](ExtendedReal a, ExtendedReal b) { return a / b; },
                  [](long double a, long double b) { return a / b; }, 4);
}

// Signalling NaNs, bit for bit (the other tests compare NaNs as NaNs): a
// quiet NaN wins over a signalling one on either side, two of a kind give
// the larger significand, and every result is quiet. The operands are
// volatile, so that the compiler cannot fold the x87's answer away.
TEST(ExtendedRealDifferential, SignallingNaNsAsOnTheX87) {
    const ExtendedReal signalling = ExtendedReal::fromBits(0x7FFF, 0xA43B61FBF2A68A43);
    const ExtendedReal quiet = ExtendedReal::fromBits(0x7FFF, 0xC00017A53ED0A26B);
    const ExtendedReal smallSignalling = ExtendedReal::fromBits(0xFFFF, 0x8000000000000001);
    struct Case {
        const char* why;
        ExtendedReal a, b;
    };
    const Case cases[] = {
        {"quiet NaN second, with the smaller significand once quieted", signalling, quiet},
        {"quiet NaN first", quiet, signalling},
        {"two signalling: the larger significand, quieted", smallSignalling, signalling},
        {"signalling and a number: the NaN, quieted", signalling, ExtendedReal(2.5)},
        {"a number and signalling, negative", ExtendedReal(-1.0), smallSignalling},
    };
    for (const Case& c : cases) {
        volatile long double x = toLongDouble(c.a);
        volatile long double y = toLongDouble(c.b);
        const std::pair<ExtendedReal, long double> results[] = {
            {c.a + c.b, x + y}, {c.a - c.b, x - y}, {c.a * c.b, x * y}, {c.a / c.b, x / y}};
        for (const auto& [got, expected] : results) {
            const ExtendedReal want = toExtendedReal(expected);
            EXPECT_TRUE(got.signAndExponent() == want.signAndExponent() && got.significand() == want.significand())
                << c.why << ": " << shown(got) << ", the x87 " << shown(want);
        }
    }
    // A double's signalling NaN is quiet once loaded.
    volatile double signallingDouble = std::bit_cast<double>(std::uint64_t{0xFFF4000000000001});
    const long double loaded = signallingDouble;
    const ExtendedReal converted(static_cast<double>(signallingDouble));
    EXPECT_EQ(converted.signAndExponent(), toExtendedReal(loaded).signAndExponent());
    EXPECT_EQ(converted.significand(), toExtendedReal(loaded).significand());
}

TEST(ExtendedRealDifferential, Compare) {
    Operands draw(seed() + 5);
    const std::uint64_t cases = caseCount();
    std::uint64_t failures = 0;
    for (std::uint64_t i = 0; i < cases && failures < 10; ++i) {
        const ExtendedReal a = draw.any();
        const ExtendedReal b = draw.below(2) != 0 ? draw.partner(a) : draw.any();
        const long double x = toLongDouble(a), y = toLongDouble(b);
        const bool agree = (a == b) == (x == y) && (a != b) == (x != y) && (a < b) == (x < y) &&
                           (a <= b) == (x <= y) && (a > b) == (x > y) && (a >= b) == (x >= y);
        if (!agree) {
            ++failures;
            ADD_FAILURE() << "comparison of " << shown(a) << " and " << shown(b);
        }
    }
}

TEST(ExtendedRealDifferential, FromInteger) {
    Operands draw(seed() + 6);
    const std::uint64_t cases = caseCount();
    std::uint64_t failures = 0;
    for (std::uint64_t i = 0; i < cases && failures < 10; ++i) {
        // Every bit length, and the ends of the range.
        auto value = static_cast<std::int64_t>(draw.bits() >> draw.below(64));
        if (draw.below(2) != 0) value = -value;
        if (draw.below(16) == 0) value = std::numeric_limits<std::int64_t>::min() + static_cast<std::int64_t>(draw.below(3));
        if (draw.below(16) == 0) value = std::numeric_limits<std::int64_t>::max() - static_cast<std::int64_t>(draw.below(3));
        const auto magnitude = draw.bits();
        if (!same(ExtendedReal(value), static_cast<long double>(value)) ||
            !same(ExtendedReal(magnitude), static_cast<long double>(magnitude))) {
            ++failures;
            ADD_FAILURE() << "from the integer " << value << " or " << magnitude;
        }
    }
}

TEST(ExtendedRealDifferential, RoundToInteger) {
    Operands draw(seed() + 7);
    const std::uint64_t cases = caseCount();
    std::uint64_t failures = 0;
    for (std::uint64_t i = 0; i < cases && failures < 10; ++i) {
        ExtendedReal a = draw.any();
        if (draw.below(2) != 0) {
            // Magnitudes from a quarter to 2^64, where the fraction bits and
            // the halves lie; sometimes an exact half.
            const int field = 16383 - 2 + static_cast<int>(draw.below(67));
            std::uint64_t sig = draw.significand() | (std::uint64_t{1} << 63);
            const int fractionBits = 16383 + 63 - field;
            if (draw.below(3) == 0 && fractionBits > 0 && fractionBits <= 64) {
                sig &= ~((fractionBits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << fractionBits) - 1));
                sig |= std::uint64_t{1} << (fractionBits - 1);
            }
            a = ExtendedReal::fromBits(static_cast<std::uint16_t>((draw.below(2) != 0 ? 0x8000 : 0) | field), sig);
        }
        // llrintl is the x87's fistp under round to nearest: INT64_MIN for
        // NaN and outside the range.
        const std::int64_t expected = std::llrint(toLongDouble(a));
        if (a.roundToInteger() != expected) {
            ++failures;
            ADD_FAILURE() << "nearest integer of " << shown(a) << ": " << a.roundToInteger() << ", the x87 " << expected;
        }
    }
}

// ------------------------------------------------------------ decimal texts

// Exact decimal digits of M x 2^e (M a 65-bit value as high bit and low
// word): the digit string and the power of ten of its last digit.
struct Decimal {
    std::string digits;
    std::int64_t exponent = 0;
};

// Base-10^9 limbs, least significant first.
void multiplySmall(std::vector<std::uint32_t>& limbs, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
        const std::uint64_t v = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(v % 1000000000);
        carry = v / 1000000000;
    }
    while (carry != 0) {
        limbs.push_back(static_cast<std::uint32_t>(carry % 1000000000));
        carry /= 1000000000;
    }
}

// 2^e or 5^-e in base-10^9 limbs, made once per exponent.
const std::vector<std::uint32_t>& powerLimbs(int binaryExponent) {
    static std::map<int, std::vector<std::uint32_t>> cache;
    auto [at, inserted] = cache.try_emplace(binaryExponent, std::vector<std::uint32_t>{1});
    if (inserted) {
        auto& limbs = at->second;
        if (binaryExponent >= 0) {
            for (int i = binaryExponent; i > 0; i -= 29) multiplySmall(limbs, std::uint32_t{1} << std::min(i, 29));
        } else {
            int k = -binaryExponent;
            for (; k >= 13; k -= 13) multiplySmall(limbs, 1220703125);
            std::uint32_t rest = 1;
            for (; k > 0; --k) rest *= 5;
            multiplySmall(limbs, rest);
        }
    }
    return at->second;
}

Decimal exactDecimal(bool highBit, std::uint64_t low, int binaryExponent) {
    // The 65-bit integer in limbs.
    std::vector<std::uint32_t> m;
    {
        std::uint64_t rest = low;
        // highBit x 2^64 + low, in base 10^9: 2^64 = 18446744073 709551616.
        std::uint64_t limb0 = rest % 1000000000, carry = rest / 1000000000;
        std::vector<std::uint64_t> parts{limb0, carry % 1000000000, carry / 1000000000};
        if (highBit) {
            parts[0] += 709551616;
            parts[1] += 446744073;
            parts[2] += 18;
        }
        std::uint64_t c = 0;
        for (auto& p : parts) {
            p += c;
            c = p / 1000000000;
            m.push_back(static_cast<std::uint32_t>(p % 1000000000));
        }
        while (m.size() > 1 && m.back() == 0) m.pop_back();
    }
    const auto& power = powerLimbs(binaryExponent);
    std::vector<std::uint64_t> product(power.size() + m.size() + 1, 0);
    for (std::size_t i = 0; i < m.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < power.size(); ++j) {
            const std::uint64_t v = product[i + j] + std::uint64_t{m[i]} * power[j] + carry;
            product[i + j] = v % 1000000000;
            carry = v / 1000000000;
        }
        for (std::size_t k = i + power.size(); carry != 0; ++k) {
            const std::uint64_t v = product[k] + carry;
            product[k] = v % 1000000000;
            carry = v / 1000000000;
        }
    }
    while (product.size() > 1 && product.back() == 0) product.pop_back();
    Decimal d;
    d.exponent = binaryExponent < 0 ? binaryExponent : 0;
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(product.back()));
    d.digits = buffer;
    for (std::size_t i = product.size() - 1; i-- > 0;) {
        std::snprintf(buffer, sizeof buffer, "%09llu", static_cast<unsigned long long>(product[i]));
        d.digits += buffer;
    }
    return d;
}

long double strtoldOf(bool negative, const std::string& digits, std::int64_t exponent) {
    const std::string text = (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
    return std::strtold(text.c_str(), nullptr);
}

// A text next to the halfway point above a random value: the point itself
// (a tie), its digits cut short (just below), or with a last digit added
// (just above), up to `maxDigits` digits.
void nearTie(Operands& draw, std::size_t maxDigits, std::string& digits, std::int64_t& exponent) {
    // Exponents whose halfway points have a short enough decimal form.
    int binaryExponent = 0;
    switch (maxDigits <= 40 ? 0 : draw.below(4)) {
        case 0: binaryExponent = static_cast<int>(draw.below(300)) - 200; break;
        case 1: binaryExponent = static_cast<int>(draw.below(3000)) - 1300; break;
        case 2: binaryExponent = -16446 + static_cast<int>(draw.below(130)); break;   // the subnormals
        default: binaryExponent = 16384 - 65 - static_cast<int>(draw.below(4)); break; // the overflow threshold
    }
    // The midpoint (2s + 1) x 2^(e - 1) of a significand s.
    const std::uint64_t s = draw.significand() | (binaryExponent > -16446 + 64 ? std::uint64_t{1} << 63 : 0);
    const Decimal exact = exactDecimal((s >> 63) != 0, (s << 1) | 1, binaryExponent);
    digits = exact.digits;
    exponent = exact.exponent;
    const std::size_t lead = digits.find_first_not_of('0');
    digits.erase(0, lead);
    switch (draw.below(3)) {
        case 0: break;  // the tie itself, when it fits
        case 1: {       // cut: just below
            const std::size_t keep = 1 + draw.count(std::min<std::size_t>(digits.size(), maxDigits));
            exponent += static_cast<std::int64_t>(digits.size() - keep);
            digits.resize(keep);
            break;
        }
        default: {      // one more digit: just above
            const std::size_t room = maxDigits > digits.size() ? maxDigits - digits.size() : 1;
            const std::size_t zeros = draw.count(room);
            digits += std::string(zeros, '0') + "1";
            exponent -= static_cast<std::int64_t>(zeros + 1);
            break;
        }
    }
    if (digits.size() > maxDigits) {
        exponent += static_cast<std::int64_t>(digits.size() - maxDigits);
        digits.resize(maxDigits);
    }
}

void compareDecimal(std::uint64_t cases, std::size_t maxDigits, std::uint64_t offset) {
    Operands draw(seed() + offset);
    std::uint64_t failures = 0;
    std::string digits;
    std::int64_t exponent = 0;
    for (std::uint64_t i = 0; i < cases && failures < 10; ++i) {
        if (draw.below(2) == 0) {
            nearTie(draw, maxDigits, digits, exponent);
        } else {
            // Random digits, at every magnitude, across both thresholds.
            const std::size_t count = 1 + draw.count(std::min<std::size_t>(maxDigits, draw.below(4) == 0 ? maxDigits : 30));
            digits.clear();
            for (std::size_t j = 0; j < count; ++j) digits.push_back(static_cast<char>('0' + draw.below(10)));
            if (digits[0] == '0') digits[0] = '1';
            // Large powers of ten cost the most; one case in ten has one.
            switch (draw.below(30)) {
                case 0: exponent = static_cast<std::int64_t>(draw.below(10000)) - 5000; break;
                case 1: exponent = 4932 - static_cast<std::int64_t>(count) + static_cast<std::int64_t>(draw.below(3)) - 1; break;
                case 2: exponent = -4951 - static_cast<std::int64_t>(count) + static_cast<std::int64_t>(draw.below(4)) - 1; break;
                case 3: case 4: case 5: exponent = static_cast<std::int64_t>(draw.below(700)) - 350; break;
                default: exponent = static_cast<std::int64_t>(draw.below(60)) - 30; break;
            }
        }
        const bool negative = draw.below(2) != 0;
        const ExtendedReal got = ExtendedReal::fromDecimal(negative, digits, exponent);
        const long double expected = strtoldOf(negative, digits, exponent);
        if (!same(got, expected)) {
            ++failures;
            ADD_FAILURE() << (negative ? "-" : "") << digits << "e" << exponent << " gave " << shown(got)
                          << ", strtold " << shown(toExtendedReal(expected));
        }
    }
}

TEST(ExtendedRealDifferential, DecimalTexts) { compareDecimal(caseCount(), 40, 8); }

TEST(ExtendedRealDifferential, LongDecimalTextsNextToTies) { compareDecimal(caseCount() / 50, 1000, 9); }

// The shortcut for short texts against the plain conversion it stands for.
TEST(ExtendedRealDifferential, DecimalShortcutEqualsThePlainConversion) {
    Operands draw(seed() + 10);
    const std::uint64_t cases = caseCount();
    std::uint64_t failures = 0;
    std::string digits;
    for (std::uint64_t i = 0; i < cases && failures < 10; ++i) {
        digits.clear();
        const std::size_t count = 1 + draw.count(19);
        for (std::size_t j = 0; j < count; ++j) digits.push_back(static_cast<char>('0' + draw.below(10)));
        const auto exponent = static_cast<std::int64_t>(draw.below(55)) - 27;
        const bool negative = draw.below(2) != 0;
        const ExtendedReal fast = ExtendedReal::fromDecimal(negative, digits, exponent);
        const ExtendedReal plain = exactDecimalToExtended(negative, digits, exponent);
        if (fast.signAndExponent() != plain.signAndExponent() || fast.significand() != plain.significand()) {
            ++failures;
            ADD_FAILURE() << digits << "e" << exponent << ": shortcut " << shown(fast) << ", plain " << shown(plain);
        }
    }
}

}  // namespace
}  // namespace kestrel
