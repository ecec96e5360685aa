// The text and number conversions on arbitrary texts and counts.
//
// Input: two 32-bit counts, a 16-bit value, a length byte for the sought
// text, the sought text, then the text itself.
//
// Checked, beyond "no crash": textToNumber agrees with the C library's own
// decimal conversion of the same number (blanks removed, D read as E, cut
// at the first byte no number can hold) wherever both are defined, reads
// the &H and &O forms and raises 6 exactly when they overflow;
// integerToText round-trips through textToNumber; roundToInteger is the
// nearest integer with halves to even; leftText, rightText and midText give
// the substring at the place and of the length their rules say; findText
// gives the first occurrence at or after its start; blankText, charText,
// textEquals and joinText give what they say.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ErrorState.h"
#include "tests/support/FuzzInput.h"
#include "text/TextConversions.h"

namespace {

using kestrel::ErrorState;
using kestrel::Real;

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "conversion invariant broken: %s; text of %zu bytes:", what, text.size());
    for (unsigned char c : text) std::fprintf(stderr, " %02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

void check(bool ok, const char* what, const std::string& text) {
    if (!ok) fail(what, text);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The &H / &O form after its ampersand: the value, or false for Overflow.
bool prefixedValue(const std::string& rest, Real& value) {
    value = 0;
    if (rest.size() < 2) return true;
    const char kind = rest[0];
    int radix = 0;
    if (kind == 'H' || kind == 'h') radix = 16;
    if (kind == 'O' || kind == 'o') radix = 8;
    if (radix == 0) return true;
    unsigned __int128 n = 0;
    int counted = 0;
    int first = 0;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const char c = rest[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (radix == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (radix == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0 || d >= radix) break;
        if (counted == 0 && d == 0) continue;
        if (counted == 0) first = d;
        ++counted;
        n = n * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
    }
    if (radix == 16 && counted > 16) return false;
    if (radix == 8 && (counted > 22 || (counted == 22 && first != 1))) return false;
    value = static_cast<Real>(static_cast<std::int64_t>(static_cast<std::uint64_t>(n)));
    return true;
}

// The decimal reading by the C library; false when the text lies outside
// what both readings define alike (too many digits of either kind).
bool libraryValue(const std::string& text, Real& value) {
    std::string number;
    for (char c : text) {
        if (isBlank(c)) continue;
        if (c == 'd' || c == 'D') c = 'e';
        if (std::strchr("0123456789+-.eE", c) == nullptr || c == '\0') break;
        number.push_back(c);
    }
    // Significant digits of the mantissa and of the exponent.
    int mantissa = 0;
    int exponent = 0;
    bool inExponent = false;
    for (char c : number) {
        if (c == 'e' || c == 'E') {
            if (inExponent) break;
            inExponent = true;
            continue;
        }
        if (c < '0' || c > '9') continue;
        int& count = inExponent ? exponent : mantissa;
        if (count > 0 || c != '0') ++count;
    }
    if (mantissa > 250 || exponent > 17) return false;
    value = std::strtold(number.c_str(), nullptr);
    return true;
}

void checkTextToNumber(const std::string& text) {
    ErrorState errors;
    const Real got = kestrel::textToNumber(text, errors);
    std::size_t first = 0;
    while (first < text.size() && isBlank(text[first])) ++first;
    if (first < text.size() && text[first] == '&') {
        Real expected = 0;
        const bool ok = prefixedValue(text.substr(first + 1), expected);
        check(errors.pendingError() == (ok ? 0u : 6u), "&H/&O form: error 6 exactly on overflow", text);
        check(got == expected, "&H/&O form: value", text);
        return;
    }
    check(!errors.isPending(), "a decimal text raised an error", text);
    Real expected = 0;
    if (libraryValue(text, expected)) {
        check(got == expected || (std::isnan(got) && std::isnan(expected)), "decimal value differs from the C library", text);
    }
    if (std::isfinite(got) && std::fabs(got) < 4e18L) {
        const std::int64_t r = kestrel::roundToInteger(got);
        const Real diff = got - static_cast<Real>(r);
        check(std::fabs(diff) <= 0.5L, "roundToInteger is not the nearest integer", text);
        if (std::fabs(diff) == 0.5L) check(r % 2 == 0, "roundToInteger half not to even", text);
    }
}

std::int64_t clampCount(std::int64_t n, std::size_t length) {
    if (n < 0) return 0;
    return n > static_cast<std::int64_t>(length) ? static_cast<std::int64_t>(length) : n;
}

void checkSubstrings(const std::string& text, std::int32_t a, std::int32_t b) {
    const auto length = text.size();
    check(kestrel::leftText(text, a) == text.substr(0, static_cast<std::size_t>(clampCount(a, length))), "leftText", text);
    const auto right = static_cast<std::size_t>(clampCount(a, length));
    check(kestrel::rightText(text, a) == text.substr(length - right), "rightText", text);

    // midText without a count: from max(start, 1) to the end.
    const std::int64_t from = a < 1 ? 1 : a;
    const std::string tail = from > static_cast<std::int64_t>(length) ? std::string() : text.substr(static_cast<std::size_t>(from - 1));
    check(kestrel::midText(text, a) == tail, "midText without a count", text);

    // With a count: positions in front of 1 use up the count.
    std::int64_t start = a;
    std::int64_t count = b;
    if (start < 1) {
        count -= 1 - start;
        start = 1;
    }
    std::string mid;
    if (count > 0 && start <= static_cast<std::int64_t>(length)) {
        mid = text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
    }
    check(kestrel::midText(text, a, b) == mid, "midText with a count", text);
}

void checkFind(const std::string& text, const std::string& sought, std::int32_t start) {
    std::int32_t expected = 0;
    if (!text.empty() && !(start < 1 && sought.empty())) {
        const std::int64_t from = start < 1 ? 1 : start;
        for (std::int64_t p = from; p + static_cast<std::int64_t>(sought.size()) - 1 <= static_cast<std::int64_t>(text.size()); ++p) {
            if (p > static_cast<std::int64_t>(text.size())) break;
            if (text.compare(static_cast<std::size_t>(p - 1), sought.size(), sought) == 0) {
                expected = static_cast<std::int32_t>(p);
                break;
            }
        }
    }
    check(kestrel::findText(text, sought, start) == expected, "findText with a start", text);
    if (start == 1) check(kestrel::findText(text, sought) == expected, "findText without a start", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kestrel::fuzz::InputBytes input(data, size);
    const auto a = static_cast<std::int32_t>(input.word() | (static_cast<std::uint32_t>(input.word()) << 16));
    const auto b = static_cast<std::int32_t>(input.word() | (static_cast<std::uint32_t>(input.word()) << 16));
    const auto value = static_cast<std::int16_t>(input.word());
    const std::string sought = input.take(input.byte() % 8);
    const std::string text = input.rest();

    checkTextToNumber(text);
    checkTextToNumber(sought);

    {
        const std::string shown = kestrel::integerToText(value);
        check(shown.size() >= 2 && shown.size() <= 6, "integerToText length", shown);
        check(shown[0] == (value < 0 ? '-' : ' '), "integerToText sign", shown);
        ErrorState errors;
        check(kestrel::textToNumber(shown, errors) == value && !errors.isPending(), "integerToText round trip", shown);
    }

    // Small counts and starts reach the edges; the raw ones reach the limits.
    const auto smallA = static_cast<std::int32_t>(a % 64);
    const auto smallB = static_cast<std::int32_t>(b % 64);
    checkSubstrings(text, a, b);
    checkSubstrings(text, smallA, smallB);
    checkFind(text, sought, smallA);
    checkFind(text, sought, a);
    checkFind(text, sought, 1);

    const std::string blanks = kestrel::blankText(smallA);
    check(blanks == std::string(static_cast<std::size_t>(smallA < 0 ? 0 : smallA), ' '), "blankText", text);

    for (const std::int32_t code : {a, smallA, static_cast<std::int32_t>(value)}) {
        ErrorState errors;
        const std::string c = kestrel::charText(code, errors);
        if (code >= 0 && code <= 255) {
            check(c.size() == 1 && static_cast<unsigned char>(c[0]) == code && !errors.isPending(), "charText in range", text);
        } else {
            check(c.empty() && errors.pendingError() == 5, "charText out of range", text);
        }
    }

    check(kestrel::textEquals(text, sought) == (text == sought), "textEquals", text);
    check(kestrel::textEquals(text, text), "textEquals of a text with itself", text);
    check(kestrel::joinText(sought, text) == sought + text, "joinText", text);
    return 0;
}
