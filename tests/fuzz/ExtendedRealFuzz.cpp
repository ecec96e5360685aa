// The portable extended arithmetic (ExtendedReal) against the processor's
// x87 one (long double), bit for bit, NaNs as NaNs.
//
// Input: a mode byte. Even: a chain of operations, each an operation byte
// (+, -, x, /, the comparisons, the nearest integer, a fresh operand from
// a 64-bit integer) and an operand of ten bytes (significand, then sign and
// exponent, made well-formed), applied to both accumulators, which must
// stay equal. Odd: a decimal exponent (16 bits, signed) and digits (each
// byte's value modulo ten), converted by ExtendedReal::fromDecimal and by
// glibc's strtold.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ExtendedReal.h"
#include "tests/support/FuzzInput.h"
#include "tests/support/RealBridge.h"

namespace {

using kestrel::ExtendedReal;
using kestrel::test::toExtendedReal;
using kestrel::test::toLongDouble;

[[noreturn]] void fail(const char* what, ExtendedReal got, long double expected) {
    const ExtendedReal want = toExtendedReal(expected);
    std::fprintf(stderr, "ExtendedReal differs from the x87: %s: %04x:%016llx, the x87 %04x:%016llx\n", what,
                 static_cast<unsigned>(got.signAndExponent()), static_cast<unsigned long long>(got.significand()),
                 static_cast<unsigned>(want.signAndExponent()), static_cast<unsigned long long>(want.significand()));
    std::abort();
}

void expectSame(const char* what, ExtendedReal got, long double expected) {
    if (std::isnan(expected) ? got.isNaN() : (got.signAndExponent() == toExtendedReal(expected).signAndExponent() &&
                                              got.significand() == toExtendedReal(expected).significand())) {
        return;
    }
    fail(what, got, expected);
}

ExtendedReal operand(kestrel::fuzz::InputBytes& in) {
    std::uint64_t significand = 0;
    for (int i = 0; i < 8; ++i) significand |= std::uint64_t{in.byte()} << (8 * i);
    const std::uint16_t signAndExponent = in.word();
    // The integer bit set exactly for normals, infinities and NaNs.
    if ((signAndExponent & 0x7FFF) == 0) significand &= ~(std::uint64_t{1} << 63);
    else significand |= std::uint64_t{1} << 63;
    return ExtendedReal::fromBits(signAndExponent, significand);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kestrel::fuzz::InputBytes in(data, size);
    const std::uint8_t mode = in.byte();
    if (mode % 2 == 1) {
        const auto exponent = static_cast<std::int16_t>(in.word());
        std::string digits = in.rest();
        if (digits.empty()) return 0;
        for (char& c : digits) c = static_cast<char>('0' + static_cast<unsigned char>(c) % 10);
        const bool negative = (mode & 2) != 0;
        const ExtendedReal got = ExtendedReal::fromDecimal(negative, digits, exponent);
        const std::string text = (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
        expectSame("decimal text", got, std::strtold(text.c_str(), nullptr));
        return 0;
    }
    ExtendedReal mine = operand(in);
    long double x87 = toLongDouble(mine);
    while (!in.empty()) {
        const std::uint8_t operation = in.byte();
        const ExtendedReal b = operand(in);
        const long double y = toLongDouble(b);
        switch (operation % 8) {
            case 0: mine = mine + b; x87 = x87 + y; expectSame("sum", mine, x87); break;
            case 1: mine = mine - b; x87 = x87 - y; expectSame("difference", mine, x87); break;
            case 2: mine = mine * b; x87 = x87 * y; expectSame("product", mine, x87); break;
            case 3: mine = mine / b; x87 = x87 / y; expectSame("quotient", mine, x87); break;
            case 4:
                if ((mine == b) != (x87 == y) || (mine < b) != (x87 < y) || (mine <= b) != (x87 <= y) ||
                    (mine > b) != (x87 > y) || (mine >= b) != (x87 >= y) || (mine != b) != (x87 != y)) {
                    fail("comparison", mine, x87);
                }
                break;
            case 5:
                if (mine.roundToInteger() != std::llrint(x87)) fail("nearest integer", mine, x87);
                break;
            case 6: {
                const auto value = static_cast<std::int64_t>(b.significand() ^ b.signAndExponent());
                mine = ExtendedReal(value);
                x87 = static_cast<long double>(value);
                expectSame("from an integer", mine, x87);
                break;
            }
            default:
                // Start again from the operand, so that chains do not stay at
                // infinity or NaN.
                mine = b;
                x87 = y;
                break;
        }
    }
    return 0;
}
