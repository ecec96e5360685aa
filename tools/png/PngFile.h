// PngFile: pictures to and from PNG files, over libpng.
//
// An RGB picture is width x height pixels of 3 bytes (red, green, blue),
// row by row from the top-left, as DisplaySurface::snapshot gives it; an
// indexed one is a palette index a pixel, as copyIndexPlane gives it. Used
// by the golden-image tests and by tools that render the chart; never by
// the program itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::png {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes
};

// A picture of palette indices, as DisplaySurface::copyIndexPlane gives
// it, and the colours of its palette.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::array<std::uint8_t, 3>> palette;  // 1 to 256 colours
    std::vector<std::uint8_t> indices;                 // width * height, each below palette.size()
};

// How writeRgbPng lays the picture out in the file. Either way the file has
// an sRGB chunk and decodes to the same pixels.
enum class Encoding {
    // A picture of at most 256 colours as palette indices (8 bits, no row
    // filter, zlib's fastest level), any other as Rgb. The chart's 16
    // colours encode in a fraction of Rgb's time, into a smaller file.
    Indexed,
    // 8-bit RGB at libpng's default compression and row filters.
    Rgb,
};

// Writes `image` to `path`. On failure returns false, leaves no file at
// `path` and says why in `error`.
bool writeRgbPng(const std::string& path, const RgbImage& image, std::string& error,
                 Encoding encoding = Encoding::Indexed);

// Writes `image` as writeRgbPng's Indexed encoding does, with its palette
// as it stands (unused or repeated colours included), without the work of
// finding the colours of an RGB picture. On failure returns false, leaves
// no file at `path` and says why in `error`.
bool writeIndexedPng(const std::string& path, const IndexedImage& image, std::string& error);

// Reads any PNG and converts it to 8-bit RGB (alpha dropped, palettes
// expanded). On failure returns false, leaves `image` empty and says why.
bool readRgbPng(const std::string& path, RgbImage& image, std::string& error);

}  // namespace kestrel::png
