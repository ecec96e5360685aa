// The rounding every ExtendedReal operation ends with, shared by the four
// operations (ExtendedReal.cpp) and the exact decimal conversion
// (ExactDecimal.cpp). Not for use outside core.
#pragma once

#include <cstdint>

#include "core/ExtendedReal.h"

namespace kestrel::extended_real_detail {

inline constexpr int kBias = 16383;
inline constexpr int kMaxExponent = 0x7FFF;
inline constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

// The value (significand + extra / 2^64) x 2^(exponent - bias - 63), rounded
// to nearest, ties to even, and packed. `significand` has its top bit set
// unless the value is zero or exponent is already 1 for a subnormal; the
// exponent may lie far outside the format (overflow, underflow).
ExtendedReal roundPack(bool negative, std::int64_t exponent, std::uint64_t significand, std::uint64_t extra);

}  // namespace kestrel::extended_real_detail
