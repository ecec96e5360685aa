/*
 * Builds what a text cell should look like from the font, reads the same cell back from a surface,
 * and reports the first pixel where they part. expectedCell and cellIndices list pixels in one
 * order, row by row from the top and left to right. cellShows depends on that: it compares index
 * by index and turns the index back into x and y. sameIndexPlane does likewise for a whole frame.
 */
#include "tests/support/SurfaceTestSupport.h"

#include "display/VgaFont.h"

namespace kestrel::testing {
namespace {

constexpr int kW = DisplaySurface::kWidth;
constexpr int kH = DisplaySurface::kHeight;

}  // namespace

std::vector<std::uint8_t> expectedCell(std::uint8_t code, std::uint8_t foreground, std::uint8_t background) {
    std::vector<std::uint8_t> cell;
    for (std::uint8_t bits : kVgaFont[code]) {
        // The top bit of a font row is its leftmost pixel: a row of 0x81 puts the foreground at
        // pixels 0 and 7.
        for (int i = 0; i < 8; ++i) cell.push_back(((bits >> (7 - i)) & 1) ? foreground : background);
    }
    return cell;
}

std::vector<std::uint8_t> cellIndices(const DisplaySurface& surface, int row, int column) {
    std::vector<std::uint8_t> cell;
    // Rows and columns count from 1, pixels from 0: row 2, column 3 covers y 16 to 31 and x 16 to
    // 23.
    for (int y = 16 * (row - 1); y < 16 * row; ++y) {
        for (int x = 8 * (column - 1); x < 8 * column; ++x) cell.push_back(surface.pixel(x, y));
    }
    return cell;
}

::testing::AssertionResult cellShows(const DisplaySurface& surface, int row, int column, std::uint8_t code,
                                     std::uint8_t foreground, std::uint8_t background) {
    const auto expected = expectedCell(code, foreground, background);
    const auto actual = cellIndices(surface, row, column);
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
    // The loop below indexes both planes up to size, so a plane of another length must end here.
    if (expected.size() != size || actual.size() != size) {
        return ::testing::AssertionFailure() << "planes of " << expected.size() << " and " << actual.size()
                                             << " bytes, expected " << size;
    }
    // For first, size stands for "none yet", as no pixel has that index.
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

}  // namespace kestrel::testing
