#include "text/TextConversions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kestrel {

namespace {

// More exponent digits than this end the scan, which keeps E inside 64 bits.
constexpr int kExponentDigits = 18;
// The integer shortcut is exact only while the accumulator cannot overflow.
constexpr std::size_t kAccumulatorDigits = 18;


bool isBlank(char c) { return c == ' ' || c == '\t'; }

int digitValue(char c, int radix) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    return value < radix ? value : -1;
}

// The &H / &O form. `rest` is everything after the ampersand, read as it
// stands: no blanks are skipped here, and a blank ends the digits.
Real readPrefixed(std::string_view rest, ErrorState& errors) {
    if (rest.size() < 2) return Real(0);
    int radix = 0;
    switch (rest[0]) {
        case 'H': case 'h': radix = 16; break;
        case 'O': case 'o': radix = 8; break;
        default: return Real(0);   // &B and anything else read as nothing
    }
    const unsigned shift = radix == 16 ? 4 : 3;
    std::uint64_t value = 0;
    int counted = 0;   // digits from the first non-zero one
    int firstCounted = 0;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const int digit = digitValue(rest[i], radix);
        if (digit < 0) break;
        if (counted == 0 && digit == 0) continue;
        if (counted == 0) firstCounted = digit;
        ++counted;
        // 16 hex digits fill 64 bits; 21 octal digits fill 63, and a 22nd
        // still fits when the first one carries a single bit.
        const bool overflows = radix == 16
            ? counted > 16
            : counted > 22 || (counted == 22 && firstCounted != 1);
        if (overflows) {
            errors.raiseError(ErrorNumber::Overflow);
            return Real(0);
        }
        value = (value << shift) | static_cast<std::uint64_t>(digit);
    }
    // Read as a signed 64-bit integer: sixteen F are -1. Exact in a Real.
    return Real(static_cast<std::int64_t>(value));
}

// d1d2...dn x 10^exponent, correctly rounded to the extended format, every
// digit counted: a digit far down can decide a value next to a halfway
// point.
Real decimalToReal(bool negative, const std::string& digits, std::int64_t exponent) {
#if defined(KESTREL_PORTABLE_REAL)
    return ExtendedReal::fromDecimal(negative, digits, exponent);
#else
    // The text carries no decimal point, so the locale's radix character
    // never matters; strtold in glibc and in mingw-w64 rounds to nearest,
    // halves to even, under the default rounding mode, whatever the length.
    std::string literal;
    literal.reserve(digits.size() + 24);
    if (negative) literal.push_back('-');
    literal += digits;
    literal.push_back('e');
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, exponent);
    literal.append(buffer, end);
    (void)ec;   // 24 characters hold any 64-bit value
    return std::strtold(literal.c_str(), nullptr);
#endif
}

}  // namespace

Text integerToText(std::int16_t value) {
    char buffer[7];
    return Text(buffer, writeIntegerText(value, buffer));
}

std::size_t writeIntegerText(std::int16_t value, char* out) {
    // A blank in front for zero and positive values, where a negative one
    // has its minus.
    char* digits = out;
    if (value >= 0) *digits++ = ' ';
    const auto [end, ec] = std::to_chars(digits, out + 7, value);
    (void)ec;   // seven characters hold any 16-bit value with the blank
    return static_cast<std::size_t>(end - out);
}

Real textToNumber(std::string_view text, ErrorState& errors) {
    // Digits alone (the hour and minute texts of every spot) are their own
    // value, exactly what the scan below gives them.
    if (!text.empty() && text.size() <= kAccumulatorDigits) {
        std::uint64_t whole = 0;
        std::size_t i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (i == text.size()) return Real(whole);
    }
    // 0 nothing yet, 1 sign or integer digits, 2 after the point,
    // 3 after the exponent letter, 4 exponent sign or digits.
    int phase = 0;
    bool negative = false;
    bool negativeExponent = false;
    std::string digits;            // the significant digits, every one
    std::int64_t p = 0;            // integer positions of the first digit
    std::int64_t e = 0;
    int exponentDigits = 0;
    std::uint64_t accumulator = 0;

    bool scanning = true;
    for (std::size_t i = 0; scanning && i < text.size(); ++i) {
        const char c = text[i];
        if (isBlank(c)) continue;
        switch (c) {
            case '&':
                if (phase == 0) return readPrefixed(text.substr(i + 1), errors);
                scanning = false;
                break;
            case '-':
                if (phase == 0) { negative = true; phase = 1; }
                else if (phase == 3) { negativeExponent = true; phase = 4; }
                else scanning = false;
                break;
            case '+':
                if (phase == 0) phase = 1;
                else if (phase == 3) phase = 4;
                else scanning = false;
                break;
            case '.':
                if (phase <= 1) phase = 2;
                else scanning = false;
                break;
            case 'D': case 'E': case 'd': case 'e':
                if (phase <= 2) phase = 3;
                else scanning = false;
                break;
            default:
                if (c < '0' || c > '9') { scanning = false; break; }
                const int digit = c - '0';
                if (phase <= 1) {
                    phase = 1;
                    if (digits.empty() && digit == 0) break;
                    digits.push_back(c);
                    ++p;
                    accumulator = accumulator * 10 + static_cast<std::uint64_t>(digit);
                } else if (phase == 2) {
                    if (digits.empty() && digit == 0) { --p; break; }
                    digits.push_back(c);
                } else {
                    phase = 4;
                    if (exponentDigits == 0 && digit == 0) break;
                    if (exponentDigits == kExponentDigits) { scanning = false; break; }
                    ++exponentDigits;
                    e = e * 10 + digit;
                }
                break;
        }
    }

    if (digits.empty()) return Real(0);
    if (e == 0 && digits.size() == static_cast<std::size_t>(p) && digits.size() <= kAccumulatorDigits) {
        const Real whole = Real(accumulator);
        return negative ? -whole : whole;
    }
    // d1.d2d3... x 10^(±E + P - 1), written as the integer d1d2...dn scaled
    // by 10^(±E + P - n).
    const std::int64_t exponent = (negativeExponent ? -e : e) + p
                                  - static_cast<std::int64_t>(digits.size());
    return decimalToReal(negative, digits, exponent);
}

#if defined(KESTREL_PORTABLE_REAL)
std::int64_t roundToInteger(Real value) { return value.roundToInteger(); }
#else
std::int64_t roundToInteger(Real value) {
    if constexpr (std::numeric_limits<Real>::digits == 64) {
        // long double is the x87 format, whose bits are ExtendedReal's: the
        // one rounding, exact, and free of the rounding-mode switches that a
        // conversion to an integer or nearbyint cost, which the plot of
        // every spot pays twice.
        std::uint64_t significand = 0;
        std::uint16_t signAndExponent = 0;
        std::memcpy(&significand, &value, sizeof significand);
        std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&value) + sizeof significand,
                    sizeof signAndExponent);
        return ExtendedReal::fromBits(signAndExponent, significand).roundToInteger();
    } else {
        // nearbyint follows the rounding mode, which the control thread
        // leaves at round-to-nearest-even.
        const Real rounded = std::nearbyint(value);
        constexpr Real kLimit = 9223372036854775808.0L;   // 2^63
        if (!(rounded >= -kLimit && rounded < kLimit)) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(rounded);
    }
}
#endif

Text leftText(std::string_view text, std::int32_t count) { return Text(leftPart(text, count)); }

Text rightText(std::string_view text, std::int32_t count) { return Text(rightPart(text, count)); }

std::string_view leftPart(std::string_view text, std::int32_t count) {
    if (count <= 0) return {};
    return text.substr(0, static_cast<std::size_t>(count));
}

std::string_view rightPart(std::string_view text, std::int32_t count) {
    if (count <= 0) return {};
    const auto n = static_cast<std::size_t>(count);
    if (n >= text.size()) return text;
    return text.substr(text.size() - n);
}

Text midText(std::string_view text, std::int32_t start) {
    const std::int64_t from = start < 1 ? 1 : start;
    if (from > static_cast<std::int64_t>(text.size())) return {};
    return Text(text.substr(static_cast<std::size_t>(from - 1)));
}

Text midText(std::string_view text, std::int32_t start, std::int32_t count) {
    // 64-bit so that a start near the bottom of the 32-bit range cannot wrap.
    std::int64_t from = start;
    std::int64_t n = count;
    if (from < 1) {
        n -= 1 - from;
        from = 1;
    }
    if (n <= 0 || from > static_cast<std::int64_t>(text.size())) return {};
    return Text(text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(n)));
}

std::int32_t findText(std::string_view text, std::string_view sought) {
    return findText(text, sought, 1);
}

std::int32_t findText(std::string_view text, std::string_view sought, std::int32_t start) {
    if (text.empty()) return 0;
    std::int64_t from = start;
    if (from < 1) {
        if (sought.empty()) return 0;
        from = 1;
    }
    const auto length = static_cast<std::int64_t>(text.size());
    if (from > length) return 0;
    if (sought.empty()) return static_cast<std::int32_t>(from);
    if (from + static_cast<std::int64_t>(sought.size()) - 1 > length) return 0;
    const std::size_t at = text.find(sought, static_cast<std::size_t>(from - 1));
    if (at == std::string_view::npos) return 0;
    return static_cast<std::int32_t>(at + 1);
}

Text blankText(std::int32_t count) {
    if (count <= 0) return {};
    return Text(static_cast<std::size_t>(count), ' ');
}

Text charText(std::int32_t code, ErrorState& errors) {
    if (code < 0 || code > 255) {
        errors.raiseError(ErrorNumber::IllegalFunctionCall);
        return {};
    }
    return Text(1, static_cast<char>(static_cast<unsigned char>(code)));
}

Text joinText(std::string_view a, std::string_view b) {
    Text joined;
    joined.reserve(a.size() + b.size());
    joined.append(a);
    joined.append(b);
    return joined;
}

}  // namespace kestrel
