// TextConversions: the system's own operations on texts and numbers.
//
// A Text is a length-counted run of bytes (code 0 allowed), positions counted
// from 1. A Real is the x87 80-bit extended format (64-bit significand,
// round to nearest, halves to even): long double with g++ and mingw-w64 on
// x86-64, or the portable ExtendedReal of core/ where long double is another
// format, and on x86-64 too when built with KESTREL_PORTABLE_REAL. The two
// give the same bits for every operation the program uses. Write constants
// as Real(2.5): exact from a double in both.
//
// These are plain functions without state. Their edge behaviour is what the
// screen shows (latest-spot panel, spot positions, others list), so it differs
// on purpose from the usual library functions of the same kind: counts and
// positions outside a text are cut to the text and never refused, an empty
// sought text is found at the start position, positive numbers carry a
// leading blank, and text-to-number conversion stops quietly at the first
// character that does not fit.
//
// Two of them raise errors through ErrorState: charText raises 5 for a code
// outside 0..255, textToNumber raises 6 when a &H or &O form overflows 64
// bits. Neither is held back by an error already pending (raiseError drops
// the second one); each returns its documented result at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ErrorState.h"
#include "core/ExtendedReal.h"

namespace kestrel {

using Text = std::string;
#if defined(KESTREL_PORTABLE_REAL)
using Real = ExtendedReal;
#else
using Real = long double;
#endif

// Decimal digits with a leading blank for zero or positive, "-" for negative.
Text integerToText(std::int16_t value);
// The same characters, written to the front of `out` (room for 7) without
// making a Text, for the plot of every spot; returns their count.
std::size_t writeIntegerText(std::int16_t value, char* out);

// Reads a number from the front of the text; what follows is ignored. Blanks
// and tabs are skipped anywhere. &H and &O give hexadecimal and octal
// 64-bit integers. Decimal results are correctly rounded to the extended
// format (halves to even).
Real textToNumber(std::string_view text, ErrorState& errors);

// Nearest integer, halves to even. A value outside the 64-bit range (or not
// a number) gives INT64_MIN, as the processor's own conversion does.
std::int64_t roundToInteger(Real value);

Text leftText(std::string_view text, std::int32_t count);
Text rightText(std::string_view text, std::int32_t count);
// The parts leftText and rightText copy, as views into `text`.
std::string_view leftPart(std::string_view text, std::int32_t count);
std::string_view rightPart(std::string_view text, std::int32_t count);
// Positions in front of position 1 use up the count in the counted form.
Text midText(std::string_view text, std::int32_t start);
Text midText(std::string_view text, std::int32_t start, std::int32_t count);

// Position of the first occurrence at or after start, 0 when none.
std::int32_t findText(std::string_view text, std::string_view sought);
std::int32_t findText(std::string_view text, std::string_view sought, std::int32_t start);

Text blankText(std::int32_t count);
Text charText(std::int32_t code, ErrorState& errors);
// Inline, and without a library compare for texts as short as calls: six of
// these run for every spot, and most fail within the first few bytes.
inline bool textEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}
Text joinText(std::string_view a, std::string_view b);

}  // namespace kestrel
