/*
 * Turns palette indices and packed 6-bit colour values into the 8-bit RGB that is shown. A
 * snapshot copies indices and palette under the mutex, and expandInPlace then works on those
 * copies alone, so converting needs no lock.
 */
#include "display/PixelPlane.h"

#include <algorithm>

namespace kestrel {
namespace {

constexpr PixelPlane::Palette kStandardPalette{{
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},   {170, 0, 170},   {170, 85, 0},   {170, 170, 170},
    {85, 85, 85},  {85, 85, 255},   {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
}};

// 6-bit component to 8 bits: the nearest of c * 4.063492 - 0.4999999.
constexpr std::uint8_t expandComponent(std::int64_t c) { return static_cast<std::uint8_t>(4 * c + c / 16); }

}  // namespace

PixelPlane::PixelPlane() : indices_(kPixelCount, 0), palette_(kStandardPalette) {}

// The inverted mask is 64 bits wide, so the gap bits, such as 0x40, and the sign bit of a negative
// value all fail.
bool PixelPlane::isComponentValue(std::int64_t value) {
    constexpr std::int64_t kComponentBits = 0x3F3F3F;
    return (value & ~kComponentBits) == 0;
}

// A component of 42 becomes 168 + 2 = 170, and 63 becomes 252 + 3 = 255.
PixelPlane::Colour PixelPlane::colourOf(std::int64_t value) {
    return {expandComponent(value & 0x3F), expandComponent((value >> 8) & 0x3F), expandComponent((value >> 16) & 0x3F)};
}

void PixelPlane::reset() {
    std::fill(indices_.begin(), indices_.end(), std::uint8_t{0});
    palette_ = kStandardPalette;
}

void PixelPlane::expandInPlace(std::vector<std::uint8_t>& rgb, const Palette& palette) {
    // From the end: pixel i's colour goes to 3i..3i+2, which never
    // overwrites an index not yet read.
    for (std::size_t i = kPixelCount; i-- > 0;) {
        // The mask keeps the lookup inside the 16 entries.
        const auto& colour = palette[rgb[i] & 0x0F];
        rgb[3 * i] = colour[0];
        rgb[3 * i + 1] = colour[1];
        rgb[3 * i + 2] = colour[2];
    }
}

}  // namespace kestrel
