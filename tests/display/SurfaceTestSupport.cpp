/*
 * Checks a drawn surface at three scales, one character cell, the whole index plane, or the
 * picture as RGB against a stored PNG, and returns an assertion result whose message locates the
 * first wrong pixel. Cells are compared as palette indices: one helper expands a glyph from the
 * font table, another reads the same cell back from the surface, and both list pixels row by row
 * so that positions match. The PNG check can instead rewrite its reference when an environment
 * variable asks for it.
 */
#include "tests/display/SurfaceTestSupport.h"

#include <cstdlib>
#include <sstream>

#include "display/VgaFont.h"
#include "tools/png/PngFile.h"

namespace kestrel::testing {
namespace {

constexpr int kW = DisplaySurface::kWidth;
constexpr int kH = DisplaySurface::kHeight;

std::string goldenPath(const std::string& name, const char* suffix) {
    return std::string(KESTREL_SOURCE_DIR) + "/tests/display/golden/" + name + suffix;
}

}  // namespace

// Gives the cell as 8 indices per font row, top row first. The high bit is the leftmost pixel, so
// a row of 0x10 becomes three background pixels, one foreground, then four background.
std::vector<std::uint8_t> expectedCell(std::uint8_t code, std::uint8_t foreground, std::uint8_t background) {
    std::vector<std::uint8_t> cell;
    for (std::uint8_t bits : kVgaFont[code]) {
        for (int i = 0; i < 8; ++i) cell.push_back(((bits >> (7 - i)) & 1) ? foreground : background);
    }
    return cell;
}

// Row and column count from 1, as the text cursor does: row 2, column 3 covers x 16 to 23 and y 16
// to 31.
std::vector<std::uint8_t> cellIndices(const DisplaySurface& surface, int row, int column) {
    std::vector<std::uint8_t> cell;
    for (int y = 16 * (row - 1); y < 16 * row; ++y) {
        for (int x = 8 * (column - 1); x < 8 * column; ++x) cell.push_back(surface.pixel(x, y));
    }
    return cell;
}

::testing::AssertionResult cellShows(const DisplaySurface& surface, int row, int column, std::uint8_t code,
                                     std::uint8_t foreground, std::uint8_t background) {
    const auto expected = expectedCell(code, foreground, background);
    const auto actual = cellIndices(surface, row, column);
    // Stops at the first mismatch. An index of 19 is pixel 3 of glyph row 2, which the message
    // turns into surface coordinates.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            return ::testing::AssertionFailure()
                   << "cell row " << row << " column " << column << " is not glyph " << int(code) << " in "
                   << int(foreground) << " on " << int(background) << ": pixel x " << 8 * (column - 1) + int(i % 8)
                   << ", y " << 16 * (row - 1) + int(i / 8) << " is " << int(actual[i]) << ", expected "
                   << int(expected[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameIndexPlane(const std::vector<std::uint8_t>& expected,
                                          const std::vector<std::uint8_t>& actual) {
    const std::size_t size = static_cast<std::size_t>(kW) * kH;
    // Sizes are checked first because the loop below indexes both planes up to the full size.
    if (expected.size() != size || actual.size() != size) {
        return ::testing::AssertionFailure() << "planes of " << expected.size() << " and " << actual.size()
                                             << " bytes, expected " << size;
    }
    // The value size, which no pixel index reaches, means no difference found yet.
    std::size_t first = size, count = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (expected[i] != actual[i]) {
            if (first == size) first = i;
            ++count;
        }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " pixels differ; first at x " << first % kW << ", y "
                                         << first / kW << ": " << int(actual[first]) << ", expected "
                                         << int(expected[first]);
}

::testing::AssertionResult matchesGolden(const DisplaySurface& surface, const std::string& name) {
    png::RgbImage actual{kW, kH, {}};
    surface.snapshot(actual.rgb);
    std::string error;

    const char* update = std::getenv("KESTREL_UPDATE_GOLDEN");
    // Only the exact value 1 rewrites the reference; the call then succeeds without comparing
    // anything.
    if (update != nullptr && std::string(update) == "1") {
        if (!png::writeRgbPng(goldenPath(name, ".png"), actual, error)) {
            return ::testing::AssertionFailure() << "cannot write reference: " << error;
        }
        return ::testing::AssertionSuccess() << "reference " << name << ".png written";
    }

    png::RgbImage expected;
    std::ostringstream why;
    if (!png::readRgbPng(goldenPath(name, ".png"), expected, error)) {
        // The error text is copied here, before the writer below is handed the same string.
        why << "no reference: " << error;
    } else if (expected.width != kW || expected.height != kH) {
        why << "reference is " << expected.width << "x" << expected.height;
    } else {
        // Reached only when the dimensions agree. Three bytes make a pixel, so byte offset 1923 is
        // pixel 641: x 1, y 1 at a width of 640.
        std::size_t first = 0, count = 0;
        for (std::size_t i = 0; i < actual.rgb.size(); i += 3) {
            if (actual.rgb[i] != expected.rgb[i] || actual.rgb[i + 1] != expected.rgb[i + 1] ||
                actual.rgb[i + 2] != expected.rgb[i + 2]) {
                if (count++ == 0) first = i / 3;
            }
        }
        if (count == 0) return ::testing::AssertionSuccess();
        why << count << " pixels differ from " << name << ".png; first at x " << first % kW << ", y " << first / kW;
    }
    const std::string actualPath = goldenPath(name, "-actual.png");
    // On any failure the drawn picture is left beside the reference for viewing; if that write
    // fails too, the original reason still leads the message.
    if (png::writeRgbPng(actualPath, actual, error)) {
        why << "; this run's picture is " << actualPath;
    } else {
        why << "; cannot write " << actualPath << ": " << error;
    }
    return ::testing::AssertionFailure() << why.str();
}

}  // namespace kestrel::testing
