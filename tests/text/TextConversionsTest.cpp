/*
 * Checks the text conversions against tables of inputs and expected results: numbers to text and
 * back, rounding, cutting, searching, making and comparing texts. SCOPED_TRACE names the row in a
 * failure, with its escaped text where bytes matter. Conversions that can fail take an ErrorState;
 * the tables make a new one for each row, because a pending error is kept over a later one and
 * would hide what the row raises. Reals are compared through hex, so a difference in the last bit
 * fails. Literals with a code 0 carry the s suffix, which keeps the bytes from there on.
 */
#include "text/TextConversions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "tests/support/RealBridge.h"

namespace kestrel {
namespace {

using namespace std::string_literals;

// Extreme counts and starts: sums and differences with them can pass the 32-bit range, and the
// substring tables use them to reach such cases.
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
// What roundToInteger must give for a NaN or a value outside the 64-bit range. It is also the
// exact result for -2^63, so the two cannot be told apart by value.
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

// Reals are compared bit for bit; the text shows the last bit. The expected
// values are long double literals, the x87's own (label x87).
std::string hex(Real value) { return test::realText(value); }
#if defined(KESTREL_PORTABLE_REAL)
// In this build Real is a type of its own, so an expected long double is first turned into a Real
// and both sides print through the same realText.
std::string hex(long double value) { return test::realText(test::toReal(value)); }
#endif

// Texts may hold any byte; show them escaped.
std::string shown(std::string_view text) {
    std::string out = "\"";
    // Read as unsigned, byte 255 prints as \xff. A signed char would reach the format as a
    // negative int and print as ffffffff, cut short by the buffer.
    for (unsigned char c : text) {
        if (c >= 32 && c < 127) {
            out.push_back(static_cast<char>(c));
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        }
    }
    return out + "\"";
}

// ---------------------------------------------------------------- integerToText

TEST(IntegerToText, LeadingBlankOrMinus) {
    // Zero and positive values carry a blank where the minus would stand. The magnitude of -32768
    // does not fit in 16 signed bits, so its digits cannot come from a negation in that width.
    const struct { std::int16_t value; const char* expected; } cases[] = {
        {0, " 0"}, {5, " 5"}, {-5, "-5"}, {-1, "-1"}, {10, " 10"},
        {32767, " 32767"}, {-32768, "-32768"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(integerToText(c.value), c.expected);
    }
}

// ----------------------------------------------------------------- textToNumber

struct NumberCase {
    std::string text;
    // On the x87 a long double keeps 64 significand bits; a double would already have rounded 0.1L
    // to 53.
    long double expected;
    std::uint32_t error;   // 0: none raised
    const char* why;
};

void expectNumbers(const std::vector<NumberCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(shown(c.text) + " (" + c.why + ")");
        ErrorState errors;
        const Real got = textToNumber(c.text, errors);
        EXPECT_EQ(hex(got), hex(c.expected));
        // Checked in rows with error 0 too, so an error raised beside a right value still fails.
        EXPECT_EQ(errors.pendingError(), c.error);
    }
}

TEST(TextToNumber, TwoCharacterTable) {
    // An exponent letter without digits after it counts as exponent 0, so "1e" is 1. A colon, a
    // second sign or a code 0 ends the scan and keeps what was read before it: "9:" is 9, ":5" is
    // 0. None of these raises an error.
    expectNumbers({
        {"05", 5, 0, "leading zero dropped"},
        {"00", 0, 0, "no significant digit"},
        {"0 ", 0, 0, "blank skipped"},
        {" 5", 5, 0, "blank skipped"},
        {"9:", 9, 0, "colon stops the scan"},
        {":5", 0, 0, "colon stops the scan before any digit"},
        {"-5", -5, 0, "sign"},
        {"+5", 5, 0, "sign"},
        {".5", 0.5L, 0, "fraction"},
        {"5.", 5, 0, "integer form"},
        {"1e", 1, 0, "exponent 0"},
        {"e5", 0, 0, "no significant digit"},
        {"&H", 0, 0, "fewer than two characters after the ampersand"},
        {"--", 0, 0, "second sign stops the scan"},
        {"1-", 1, 0, "sign after digits stops the scan"},
        {"ab", 0, 0, "no number"},
        {".1", 0.1L, 0, "nearest real to the decimal, not a double widened"},
        {"\t7", 7, 0, "tab skipped"},
        {"7\0"s, 7, 0, "code 0 stops the scan"},
    });
}

// The times and SNRs of the spot log are two-character texts; whatever bytes
// they hold, only these values may come out, and never an error.
TEST(TextToNumber, EveryTwoCharacterTextGivesOnlyTheKnownValues) {
    // The whole numbers run from "-9" to "99", 109 of them; with the nine tenths from ".1" to ".9"
    // that makes 118 values.
    std::set<Real> expected;
    for (int i = -9; i <= 99; ++i) expected.insert(static_cast<Real>(i));
    const long double tenths[] = {0.1L, 0.2L, 0.3L, 0.4L, 0.5L, 0.6L, 0.7L, 0.8L, 0.9L};
    // Tenths are not exact in binary, so they must be rounded as a Real is for the lookup below to
    // find them.
    for (const long double tenth : tenths) expected.insert(test::toReal(tenth));

    std::set<Real> seen;
    std::string text(2, '\0');
    // The counters are int: an 8-bit one would wrap before it reached 256 and the loop would not
    // end. The two loops make 65536 texts.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            text[0] = static_cast<char>(a);
            text[1] = static_cast<char>(b);
            ErrorState errors;
            const Real value = textToNumber(text, errors);
            // ASSERT ends the test at the first bad text, so one mistake does not print thousands
            // of failures.
            ASSERT_FALSE(errors.isPending()) << shown(text);
            ASSERT_TRUE(expected.count(value)) << shown(text) << " gave " << hex(value);
            seen.insert(value);
        }
    }
    // The loop has shown that nothing outside expected comes out; this adds the other direction,
    // that each expected value is given by some text.
    EXPECT_EQ(seen, expected);
}

TEST(TextToNumber, LongerTexts) {
    // With 64-bit significands, neighbouring reals lie 2 apart just above 2^64 and 2^-63 apart
    // just above 1. So 2^64 + 1 is a tie between 2^64 and 2^64 + 2, and 1 + 2^-64 is one between 1
    // and 1 + 2^-63. Far digits can decide: a single 1 after three hundred more zeros lifts the
    // value off the tie, and a reader that dropped it would give 1.0.
    expectNumbers({
        {"", 0, 0, "empty text"},
        {"   \t ", 0, 0, "blanks only"},
        {"1 2", 12, 0, "blank between digits"},
        {"- 5", -5, 0, "blank between sign and digit"},
        {"1.2.3", 1.2L, 0, "second point stops the scan"},
        {"E5", 0, 0, "no significant digit"},
        {"1d2", 100, 0, "D is an exponent letter"},
        {"1E-2", 0.01L, 0, "negative exponent"},
        {"1e+2x", 100, 0, "exponent sign"},
        {"1e5e7", 100000, 0, "second exponent letter stops the scan"},
        {"+-5", 0, 0, "minus after plus stops the scan"},
        {"e-5", 0, 0, "exponent without mantissa"},
        {".e5", 0, 0, "point and exponent without digits"},
        {"000.5", 0.5L, 0, "leading zeros"},
        {".000123", 1.23e-4L, 0, "zeros after the point move the magnitude"},
        {"0.0", 0, 0, "zeros only"},
        {"-0.25", -0.25L, 0, "negative fraction"},
        {" - 2 . 5 E + 1 0", -2.5e10L, 0, "blanks everywhere"},
        {"12.50e-1", 1.25L, 0, "trailing zero in the fraction"},
        {"1E0000000000000000000002", 100, 0, "leading exponent zeros are not counted"},
        {"123456789012345678", 123456789012345678.0L, 0, "18-digit integer, exact"},
        {"-12345678901234567890", -12345678901234567890.0L, 0, "20-digit integer, rounded"},
        {"3.14159265358979323846264338327950288", 3.14159265358979323846264338327950288L, 0,
         "more digits than the format holds"},
        // Decimals exactly halfway between two neighbouring reals go to the
        // even significand.
        {"1844674407370955161.7E1", 0x1p64L, 0, "2^64 + 1: halfway, down to even"},
        {"1844674407370955161.9E1", 0x1.0000000000000004p64L, 0, "2^64 + 3: halfway, up to even"},
        {"1.0000000000000000000542101086242752217003726400434970855712890625", 1.0L, 0,
         "1 + 2^-64: halfway, down to even"},
        {"1.00000000000000000005421010862427522170037264004349708557128906251",
         0x1.0000000000000002p0L, 0, "just above halfway rounds up"},
        {"1.0000000000000000001626303258728256651011179201304912567138671875",
         0x1.0000000000000004p0L, 0, "1 + 3 x 2^-64: halfway, up to even"},
        {"1" + std::string(299, '0'), 1e299L, 0, "three hundred digits: each counts for the magnitude"},
        {"1.0000000000000000000542101086242752217003726400434970855712890625" + std::string(300, '0') + "1",
         0x1.0000000000000002p0L, 0, "a non-zero 367th digit lifts a halfway value: it rounds up"},
        {"1.0000000000000000000542101086242752217003726400434970855712890624" + std::string(2000, '9'),
         1.0L, 0, "two thousand nines just under halfway: it rounds down"},
        {"-&H10", 0, 0, "ampersand after a sign stops the scan"},
        {"1&H10", 1, 0, "ampersand after a digit stops the scan"},
    });
}

TEST(TextToNumber, PrefixedForms) {
    // The digits fill a 64-bit pattern read as two's complement, so sixteen F are -1 and an 8 with
    // fifteen zeros is -2^63. An octal digit holds 3 bits: 21 digits make 63 bits, and a 22nd in
    // front may only be 1. A leading 2 there needs a 65th bit and raises error 6 with result 0.
    // Unlike in a decimal number, a blank ends the digits: "&H 1" is 0, while "1 2" is 12.
    expectNumbers({
        {"&H1F", 31, 0, "hexadecimal"},
        {"&h1f", 31, 0, "lower case"},
        {" \t&H10", 16, 0, "blanks before the ampersand"},
        {"&H 1", 0, 0, "a blank ends the digits"},
        {"&H1G", 1, 0, "first non-digit ends them"},
        {"&", 0, 0, "nothing after the ampersand"},
        {"&H", 0, 0, "one character after the ampersand"},
        {"&B101", 0, 0, "binary is not read"},
        {"& H1", 0, 0, "the letter must follow the ampersand"},
        {"&HFFFFFFFFFFFFFFFF", -1, 0, "sixteen F are -1"},
        {"&H7FFFFFFFFFFFFFFF", 9223372036854775807.0L, 0, "largest positive, exact"},
        {"&H8000000000000000", -0x1p63L, 0, "top bit set"},
        {"&H00000000000000000000001", 1, 0, "leading zeros are not counted"},
        {"&H10000000000000000", 0, 6, "17 significant digits"},
        {"&HFFFFFFFFFFFFFFFFF", 0, 6, "17 significant digits"},
        {"&O17", 15, 0, "octal"},
        {"&o777", 511, 0, "lower case"},
        {"&O8", 0, 0, "8 is not an octal digit"},
        {"&O777777777777777777777", 9223372036854775807.0L, 0, "21 digits"},
        {"&O1777777777777777777777", -1, 0, "22 digits led by 1"},
        {"&O0001000000000000000000000", -0x1p63L, 0, "22 counted digits after zeros"},
        {"&O2000000000000000000000", 0, 6, "22 digits led by 2"},
        {"&O10000000000000000000000", 0, 6, "23 digits"},
    });
}

TEST(TextToNumber, OverflowWhileAnErrorIsPendingKeepsTheFirst) {
    ErrorState errors;
    errors.raiseError(53);
    // Seventeen digits would raise error 6, but 53 came first and stays; the result is still 0.
    EXPECT_EQ(hex(textToNumber("&H10000000000000000", errors)), hex(Real(0)));
    EXPECT_EQ(errors.pendingError(), 53u);
}

TEST(TextToNumber, IsNotHeldBackByAPendingError) {
    ErrorState errors;
    errors.raiseError(53);
    // The result does not depend on the pending error: 42 comes out although 53 is waiting.
    EXPECT_EQ(hex(textToNumber("42", errors)), hex(Real(42)));
}

// --------------------------------------------------------------- roundToInteger

TEST(RoundToInteger, HalvesGoToEven) {
    // A half goes to the even neighbour: 0.5 to 0, 1.5 and 2.5 both to 2. The values just beside
    // 0.5 show that a near half is no tie. 2^63 - 0.5 lies inside the range, yet it ties between
    // 2^63 - 1 and the even 2^63, which does not fit in 64 signed bits, so it gives the minimum.
    const struct { long double value; std::int64_t expected; } cases[] = {
        {0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {3.5L, 4}, {-0.5L, 0}, {-1.5L, -2}, {-2.5L, -2},
        {0.49999999999999999995L, 0}, {0x1.0000000000000002p-1L, 1}, {-0x1.0000000000000002p-1L, -1},
        {2.4L, 2}, {-2.6L, -3}, {257.0L, 257},
        {0x1p62L + 0.5L, 0x4000000000000000}, {0x1p62L + 1.5L, 0x4000000000000002},
        {-0x1p63L, kMin64},
        // Outside the 64-bit range: what the processor's own conversion gives.
        {0x1p63L, kMin64}, {1e30L, kMin64}, {std::numeric_limits<long double>::quiet_NaN(), kMin64},
        {0x1p63L - 0.5L, kMin64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.value));
        EXPECT_EQ(roundToInteger(test::toReal(c.value)), c.expected);
    }
}

// ------------------------------------------------------------ substring cutting

TEST(LeftRightText, CountsAreCutToTheText) {
    // A count below 1 gives an empty text and one past the end gives the whole text.
    const struct { std::int32_t count; const char* left; const char* right; } cases[] = {
        {-1, "", ""}, {0, "", ""}, {kMin32, "", ""}, {2, "AB", "DE"}, {5, "ABCDE", "ABCDE"},
        {6, "ABCDE", "ABCDE"}, {kMax32, "ABCDE", "ABCDE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(leftText("ABCDE", c.count), c.left);
        EXPECT_EQ(rightText("ABCDE", c.count), c.right);
    }
    // The text has three bytes, the code 0 among them; taking it for an end would lose the B.
    EXPECT_EQ(rightText("A\0B"s, 2), "\0B"s);
    EXPECT_EQ(leftText("", 3), "");
}

TEST(MidText, WithCount) {
    // Counting begins at start even when that lies before the text, so positions below 1 use up
    // the count. Start 0 with count 3 covers positions 0, 1 and 2 and gives "AB"; start -2 covers
    // -2 to 0 and gives nothing. With start 1 and the largest count, start + count is 2^31, one
    // more than 32 signed bits hold.
    const struct { std::int32_t start, count; const char* expected; } cases[] = {
        {2, 3, "BCD"}, {0, 3, "AB"}, {-1, 3, "A"}, {-2, 3, ""}, {4, 10, "DE"}, {6, 1, ""},
        {2, 0, ""}, {2, -1, ""}, {5, 1, "E"}, {1, kMax32, "ABCDE"}, {kMin32, kMax32, ""},
        {kMax32, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
        EXPECT_EQ(midText("ABCDE", c.start, c.count), c.expected);
    }
}

TEST(MidText, WithoutCount) {
    // Without a count the result runs to the end of the text, so a start below 1 takes nothing
    // away: start 0 gives all of "ABCDE".
    const struct { std::int32_t start; const char* expected; } cases[] = {
        {1, "ABCDE"}, {3, "CDE"}, {0, "ABCDE"}, {kMin32, "ABCDE"}, {5, "E"}, {6, ""}, {kMax32, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(midText("ABCDE", c.start), c.expected);
    }
    EXPECT_EQ(midText("A\0BC"s, 2), "\0BC"s);
}

// ---------------------------------------------------------------------- findText

TEST(FindText, RulesInOrder) {
    // The order of the rules decides. An empty text gives 0 before the sought text matters. An
    // empty sought text then gives the start itself if that lies in the text, otherwise 0. Only
    // with a non-empty sought text is a start below 1 raised to 1, so "B" sought from 0 is found
    // at 2. Positions count from 1, and 0 means not found.
    const struct {
        std::string text, sought;
        std::optional<std::int32_t> start;
        std::int32_t expected;
        const char* why;
    } cases[] = {
        {"XABY", "AB", {}, 2, "inside a longer word"},
        {"", "", {}, 0, "empty text, even for an empty sought"},
        {"", "A", {}, 0, "empty text"},
        {"ABC", "", {}, 1, "empty sought: the default start"},
        {"ABC", "", 3, 3, "empty sought: the start"},
        {"ABC", "", 4, 0, "start beyond the text"},
        {"ABC", "", 0, 0, "start below 1 with empty sought"},
        {"ABC", "", kMin32, 0, "start below 1 with empty sought"},
        {"ABC", "B", 0, 2, "start below 1 becomes 1"},
        {"ABC", "B", kMin32, 2, "start below 1 becomes 1"},
        {"ABCABC", "BC", 3, 5, "first occurrence at or after start"},
        {"ABCABC", "BC", 2, 2, "occurrence at start"},
        {"ABCABC", "BC", 6, 0, "does not fit after start"},
        {"ABC", "ABCD", {}, 0, "longer than the text"},
        {"ABC", "C", 3, 3, "last position"},
        {"ABC", "C", kMax32, 0, "start far beyond"},
        {"abc", "B", {}, 0, "case counts"},
        {"AAAB", "AAB", {}, 2, "partial match before the real one"},
        {"A\0B\0C"s, "\0C"s, {}, 4, "code 0 is an ordinary byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(shown(c.text) + " " + shown(c.sought) + " (" + c.why + ")");
        // A row without a start calls the shorter form, so the default start is itself under test.
        const std::int32_t got = c.start ? findText(c.text, c.sought, *c.start) : findText(c.text, c.sought);
        EXPECT_EQ(got, c.expected);
    }
}

// ------------------------------------------------------------ making and comparing

TEST(BlankText, CountBlanks) {
    EXPECT_EQ(blankText(3), "   ");
    EXPECT_EQ(blankText(0), "");
    // blankText has no ErrorState to report to, so a negative count gives the same empty text as
    // zero.
    EXPECT_EQ(blankText(-1), "");
    EXPECT_EQ(blankText(kMin32), "");
}

TEST(CharText, CodesAndError5) {
    // Codes 0 to 255 make one byte; outside them the text is empty and error 5 is raised. Keeping
    // just the low byte would turn 256 into code 0 and -1 into 255, which these rows rule out.
    const struct { std::int32_t code; std::string expected; std::uint32_t error; } cases[] = {
        {0, "\0"s, 0}, {65, "A", 0}, {255, "\xff", 0},
        {256, "", 5}, {-1, "", 5}, {kMin32, "", 5}, {kMax32, "", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ErrorState errors;
        EXPECT_EQ(charText(c.code, errors), c.expected);
        EXPECT_EQ(errors.pendingError(), c.error);
    }
}

TEST(CharText, Error5WhileAnotherIsPendingKeepsTheFirst) {
    ErrorState errors;
    errors.raiseError(53);
    // Code 300 still gives an empty text, but its error 5 does not replace 53.
    EXPECT_EQ(charText(300, errors), "");
    EXPECT_EQ(errors.pendingError(), 53u);
}

TEST(TextEquals, ExactBytes) {
    // Lengths and the bytes after a code 0 count. A comparison that stopped at code 0 would call
    // the rows with "A\0B" equal, and a trailing blank is a difference like any other.
    const struct { std::string a, b; bool equal; } cases[] = {
        {"ABC", "ABC", true}, {"ABC", "abc", false}, {"ABC", "ABC ", false}, {"", "", true},
        {"", " ", false}, {"A\0B"s, "A\0C"s, false}, {"A\0B"s, "A"s, false}, {"A\0B"s, "A\0B"s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(shown(c.a) + " " + shown(c.b));
        EXPECT_EQ(textEquals(c.a, c.b), c.equal);
    }
}

TEST(JoinText, Concatenates) {
    EXPECT_EQ(joinText("AB", "CD"), "ABCD");
    EXPECT_EQ(joinText("", "CD"), "CD");
    EXPECT_EQ(joinText("AB", ""), "AB");
    // Two bytes and two bytes make four: a code 0 at the join is content, not a terminator.
    EXPECT_EQ(joinText("A\0"s, "\0B"s), "A\0\0B"s);
}

}  // namespace
}  // namespace kestrel
