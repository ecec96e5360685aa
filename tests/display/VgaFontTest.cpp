// The font table's bit order and a few well-known glyphs.
#include <gtest/gtest.h>

#include <vector>

#include "display/DisplaySurface.h"
#include "display/VgaFont.h"
#include "tests/support/SurfaceTestSupport.h"

namespace kestrel {
namespace {

TEST(VgaFont, KnownGlyphs) {
    // The half blocks pin down the bit order: 219 and 179 read the same with their bits reversed,
    // while 221 and 222 would swap. The empty braces stand for a glyph with every row zero.
    const struct {
        int code;
        VgaGlyph rows;
        const char* why;
    } cases[] = {
        {'A', {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00},
         "A: apex one pixel left of centre"},
        {219, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "full block"},
        {32, {}, "blank"},
        {0, {}, "code 0 is blank too"},
        {179, {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18},
         "box drawing vertical: code page 437 order"},
        {221, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0},
         "left half block: the high bits are the left"},
        {222, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F},
         "right half block"},
    };
    for (const auto& c : cases) {
        // Names the glyph in a failure, since the compared values are only rows of bytes.
        SCOPED_TRACE(c.why);
        EXPECT_EQ(kVgaFont[static_cast<std::size_t>(c.code)], c.rows);
    }
}

// Follows the font bits through the surface to pixels, which the table test above cannot do. Mode,
// colour and position are set before the text is written, and the second character relies on the
// cursor having moved on to column 4.
TEST(VgaFont, WrittenGlyphLandsLeftToRightAsItsBitsSay) {
    ErrorState errors;
    testing::FakeClock clock;
    DisplaySurface surface(errors, clock);
    surface.selectMode();
    surface.setForeground(10);
    surface.locate(2, 3);  // cell x 16..23, y 16..31
    // The byte 0xDD is 221, the left half block, so its pixels start at x 24.
    surface.writeText("A\xDD", false);

    // Each y is the cell's top, 16, plus a glyph row. Row 2 of the A is 0x10, so only the fourth
    // pixel, x 19, has colour 10.
    const struct {
        int y;
        std::vector<int> row;
    } rows[] = {
        {16 + 2, {0, 0, 0, 10, 0, 0, 0, 0}},     // 0x10
        {16 + 4, {0, 10, 10, 0, 10, 10, 0, 0}},  // 0x6C
        {16 + 5, {10, 10, 0, 0, 0, 10, 10, 0}},  // 0xC6
        {16 + 7, {10, 10, 10, 10, 10, 10, 10, 0}},  // 0xFE
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.y);
        std::vector<int> actual;
        // Pixels are gathered as int so that a mismatch prints numbers rather than characters.
        for (int x = 16; x < 24; ++x) actual.push_back(surface.pixel(x, r.y));
        EXPECT_EQ(actual, r.row);
    }
    // The left half block in the next cell.
    for (int x = 24; x < 32; ++x) EXPECT_EQ(surface.pixel(x, 20), x < 28 ? 10 : 0) << x;
}

}  // namespace
}  // namespace kestrel
