// PngFile: 8-bit RGB pictures to and from PNG files, over libpng.
//
// A picture is width x height pixels of 3 bytes (red, green, blue), row by
// row from the top-left, as DisplaySurface::snapshot gives it. Used by the
// golden-image tests and by tools that render the chart; never by the
// program itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::png {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes
};

// Writes `image` to `path`. On failure returns false and says why in `error`.
bool writeRgbPng(const std::string& path, const RgbImage& image, std::string& error);

// Reads any PNG and converts it to 8-bit RGB (alpha dropped, palettes
// expanded). On failure returns false, leaves `image` empty and says why.
bool readRgbPng(const std::string& path, RgbImage& image, std::string& error);

}  // namespace kestrel::png
