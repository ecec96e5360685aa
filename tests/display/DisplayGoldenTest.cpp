// Whole pictures of the surface against reviewed reference images
// (tests/display/golden/README.md says how to regenerate them).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "display/DisplaySurface.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SurfaceTestSupport.h"

namespace kestrel {
namespace {

// The surface's snapshot against golden/<name>.png.
::testing::AssertionResult matchesGolden(const DisplaySurface& surface, const std::string& name) {
    png::RgbImage picture{DisplaySurface::kWidth, DisplaySurface::kHeight, {}};
    surface.snapshot(picture.rgb);
    return testing::matchesGolden(picture,
                                  std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/display/golden" / (name + ".png"));
}

class GoldenTest : public testing::SurfaceFixture {
protected:
    void TearDown() override { EXPECT_FALSE(errors.isPending()) << "error " << errors.pendingError(); }
};

// All 256 glyphs, 16 to a row, each row in another foreground, over a strip
// of the 16 palette entries.
TEST_F(GoldenTest, CharacterSetAndPalette) {
    for (int row = 0; row < 16; ++row) {
        surface.setForeground(row == 0 ? 15 : row);
        surface.locate(row + 2, 3);
        std::string line;
        for (int column = 0; column < 16; ++column) {
            const int code = row * 16 + column;
            // Codes with a control meaning are shown through the cell after a blank.
            const bool control = code == 7 || code == 9 || (code >= 10 && code <= 13) || (code >= 28 && code <= 31);
            line += control ? ' ' : static_cast<char>(code);
            line += ' ';
        }
        surface.writeText(line, false);
    }
    for (int index = 0; index < 16; ++index) surface.fillBox(300 + 20 * index, 40, 317 + 20 * index, 120, index);
    surface.drawBox(298, 38, 618, 122, 15);
    surface.locate(30, 1);
    surface.setForeground(14);
    surface.writeText("Row 30, outside the view", false);
    EXPECT_TRUE(matchesGolden(surface, "character_set"));
}

// Lines of every slope, boxes, the three dot radii in the six watch colours,
// a large circle, clipping at the edges and a changed palette entry.
TEST_F(GoldenTest, Shapes) {
    surface.setPaletteEntry(0, 3358271);
    surface.setPaletteEntry(3, 0x3F0000);
    for (int i = 0; i <= 12; ++i) surface.drawLine(20, 200, 20 + 15 * i, 20 + 15 * (12 - i) / 2, i % 15 + 1);
    surface.drawLine(20, 460, 300, 300, 1);
    surface.drawLine(300, 460, 20, 300, 4);
    surface.drawBox(388, 333, 586, 352, 15);
    surface.fillBox(612, 41, 330, 80, 3);
    surface.drawBox(330, 41, 612, 80, 0);
    const int watch[6] = {2, 12, 7, 13, 1, 4};
    for (int i = 0; i < 6; ++i) {
        for (int r : {3, 2, 1}) surface.drawCircle(360 + 30 * i, 150, r, watch[i]);
        surface.setPixel(360 + 30 * i, 150, watch[i]);
    }
    surface.drawCircle(470, 240, 60, 5);
    surface.drawCircle(470, 240, 4, 9);
    surface.drawCircle(2, 100, 3, 0);
    surface.drawCircle(639, 479, 20, 4);
    surface.fillBox(-20, 440, 10, 500, 6);
    surface.setPixel(640, 0, 1);
    surface.setPixel(-1, 5, 1);
    EXPECT_TRUE(matchesGolden(surface, "shapes"));
}

// Text that runs past the bottom of the view, over graphics that scroll
// with it, and row 30 that stays.
TEST_F(GoldenTest, ScrolledTextAndGraphics) {
    surface.fillBox(560, 0, 639, 479, 1);
    for (int y = 0; y < 480; y += 16) surface.drawLine(560, y, 639, y + 15, 14);
    surface.locate(30, 1);
    surface.writeText("Row 30 stays put while the view scrolls above it", false);
    surface.locate(1, 1);
    for (int line = 1; line <= 40; ++line) {
        surface.setForeground(line % 15 + 1);
        surface.writeText("Line " + std::to_string(line) + ":\tthe quick brown fox", true);
    }
    surface.writeText(std::string(75, '-') + "wrapped here", false);
    EXPECT_TRUE(matchesGolden(surface, "scrolled_text"));
}

}  // namespace
}  // namespace kestrel
