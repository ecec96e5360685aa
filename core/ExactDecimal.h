// ExactDecimal: decimal digits times a power of ten to the nearest
// ExtendedReal, for any number of digits and any exponent, through big
// integers: the digits and the power of five become one exact fraction,
// scaled by a power of two into [1, 2), and 65 bits of its quotient plus a
// sticky bit are rounded once.
//
// ExtendedReal::fromDecimal takes a shortcut for short texts and comes here
// for the rest; the tests compare the two. Not for use outside core and its
// tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/ExtendedReal.h"

namespace kestrel {

// The digits (no sign, at least one, '0'..'9' only) times ten to the
// exponent, correctly rounded; overflow gives an infinity, underflow a zero
// of the sign.
ExtendedReal exactDecimalToExtended(bool negative, std::string_view digits, std::int64_t exponent);

}  // namespace kestrel
