// The pixel plane through the surface: the palette, and snapshots taken while
// the control thread draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "display/DisplaySurface.h"
#include "tests/support/SurfaceTestSupport.h"

namespace kestrel {
namespace {

using testing::SurfaceTest;

using testing::FakeClock;
using Rgb = std::array<std::uint8_t, 3>;

// Pixel (x, y) starts at byte (y * kW + x) * 3 of a snapshot; the offsets below are built from
// these two.
constexpr int kW = DisplaySurface::kWidth;
constexpr int kH = DisplaySurface::kHeight;

// ---------------------------------------------------------------- palette

TEST_F(SurfaceTest, PaletteComponentsBecomeEightBits) {
    // A palette value packs red + 256 * green + 65536 * blue, each from 0 to 63. 3358271 is 63 +
    // 256 * 62 + 65536 * 51, and 4c + c/16 turns these into 252 + 3 = 255, 248 + 3 = 251 and 204 +
    // 3 = 207.
    struct Case {
        std::int64_t value;
        Rgb rgb;
    };
    const Case cases[] = {
        {3358271, {255, 251, 207}},           // 63, 62, 51
        {0, {0, 0, 0}},
        {1 + 256 * 16 + 65536 * 63, {4, 65, 255}},
        {0x3F3F3F, {255, 255, 255}},
        {15 + 256 * 31 + 65536 * 32, {60, 125, 130}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        surface.setPaletteEntry(6, c.value);
        EXPECT_EQ(surface.paletteEntry(6), c.rgb);
    }
    EXPECT_FALSE(errors.isPending());
}

// The division is an integer one, so 15 gives 60, 16 gives 65 and 63 gives exactly 255. A value
// below 64 has green and blue 0, which is why looking at red alone is enough.
TEST_F(SurfaceTest, EveryComponentFollowsFourCPlusCOverSixteen) {
    for (int c = 0; c < 64; ++c) {
        surface.setPaletteEntry(1, c);
        EXPECT_EQ(surface.paletteEntry(1)[0], 4 * c + c / 16) << "component " << c;
    }
}

// Pixels keep their palette index and get their colour when a snapshot is taken. Changing entry 0
// therefore recolours the whole background, while the pixel of index 2 stays 0, 170, 0.
TEST_F(SurfaceTest, PaletteChangeRecoloursPixelsAlreadyDrawn) {
    surface.setPixel(10, 10, 2);
    std::vector<std::uint8_t> rgb;
    surface.snapshot(rgb);
    // An ASSERT, because the lines below index into the buffer and must not run on one of the
    // wrong size.
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(kW * kH * 3));
    EXPECT_EQ((Rgb{rgb[0], rgb[1], rgb[2]}), (Rgb{0, 0, 0}));

    surface.setPaletteEntry(0, 3358271);
    surface.snapshot(rgb);
    EXPECT_EQ((Rgb{rgb[0], rgb[1], rgb[2]}), (Rgb{255, 251, 207}));
    const std::size_t at = (10 * kW + 10) * 3;
    EXPECT_EQ((Rgb{rgb[at], rgb[at + 1], rgb[at + 2]}), (Rgb{0, 170, 0}));
    const std::size_t last = rgb.size() - 3;
    EXPECT_EQ((Rgb{rgb[last], rgb[last + 1], rgb[last + 2]}), (Rgb{255, 251, 207}));
}

// The index is reduced to its low byte first and must then be 0 to 15: -256 becomes 0 and is
// accepted, -240 becomes 16 and is refused. In the value, just bits 0-5, 8-13 and 16-21 may be
// set; any other bit refuses the whole call.
TEST_F(SurfaceTest, PaletteEntryErrors) {
    struct Case {
        std::int32_t index;
        std::int64_t value;
        bool refused;
        int entry;  // the entry that changes when accepted
        const char* why;
    };
    const Case cases[] = {
        {0, 64, true, 0, "red component 64"},
        {0, 0x4000, true, 0, "green component 64"},
        {0, 0x400000, true, 0, "blue component 64"},
        {0, 0x80, true, 0, "bit 7, between red and green"},
        {0, 0x1000000, true, 0, "bit 24, above blue"},
        {0, -1, true, 0, "negative value"},
        {16, 0, true, 0, "index 16"},
        {255, 0, true, 0, "index 255"},
        {-1, 0, true, 0, "index -1 has low byte 255"},
        {256, 0x3F, false, 0, "index 256 has low byte 0"},
        {-256, 0x3F, false, 0, "index -256 has low byte 0"},
        {-240, 0x3F, true, 0, "index -240 has low byte 16"},
        {15, 0, false, 15, "every component 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ErrorState localErrors;
        DisplaySurface local(localErrors, clock);
        local.selectMode();
        // The accepted cases write a colour unlike the standard one, red into black entry 0 and
        // black into white entry 15, so a changed entry proves that the call took effect.
        const Rgb before = local.paletteEntry(c.entry);
        local.setPaletteEntry(c.index, c.value);
        if (c.refused) {
            EXPECT_EQ(localErrors.pendingError(), 5u);
            EXPECT_EQ(local.paletteEntry(c.entry), before);
        } else {
            EXPECT_FALSE(localErrors.isPending());
            EXPECT_NE(local.paletteEntry(c.entry), before);
        }
    }
}

// ---------------------------------------------------------------- snapshot against drawing

TEST_F(SurfaceTest, SnapshotNeverSeesATornPaletteEntry) {
    // The two colours differ in all three components, so a mixture of bytes from both equals
    // neither and is counted as torn.
    const Rgb first{4, 65, 255}, second{255, 251, 207};
    const std::int64_t firstValue = 1 + 256 * 16 + 65536 * 63, secondValue = 3358271;
    // Has to come before the thread starts, or an early snapshot could show the standard black and
    // be counted as torn.
    surface.setPaletteEntry(0, firstValue);

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, taken{0};
    std::thread presenter([&] {
        std::vector<std::uint8_t> rgb;
        while (!stop.load()) {
            surface.snapshot(rgb);
            const Rgb seen{rgb[0], rgb[1], rgb[2]};
            if (seen != first && seen != second) ++torn;
            ++taken;
        }
    });
    // Runs until both limits are met: at least 20000 changes, and at least 20 snapshots even if
    // the presenter is scheduled late. The even steps write the second colour, since the first is
    // already in place.
    for (int i = 0; i < 20000 || taken.load() < 20; ++i) {
        surface.setPaletteEntry(0, i % 2 ? firstValue : secondValue);
        // Draws alongside the palette changes, but on row 3, so that the pixel (0,0) the presenter
        // looks at keeps index 0.
        surface.setPixel(i % kW, 3, i);
    }
    stop = true;
    presenter.join();
    EXPECT_EQ(torn.load(), 0);
}

// Text is recorded in its cells without the lock and painted by whoever
// looks next. Snapshots taken while the control thread writes two texts in
// turn over the same cells show each cell whole, as one of the two texts
// left it: never half painted, never painted from a record torn between
// two writes.
TEST_F(SurfaceTest, SnapshotWhileTextIsWrittenSeesWholeCells) {
    constexpr int kRow = 5;
    constexpr int kCells = 20;
    // The texts differ in every cell, so a change goes through each of the twenty cells on every
    // write.
    const std::string texts[2] = {"ABCDEFGHIJKLMNOPQRST", "abcdefghijklmnopqrst"};
    // The picture after each text, from a surface of its own.
    std::vector<std::uint8_t> shows[2];
    for (int t = 0; t < 2; ++t) {
        ErrorState referenceErrors;
        FakeClock referenceClock;
        DisplaySurface reference(referenceErrors, referenceClock);
        reference.selectMode();
        reference.locate(kRow, 1);
        reference.writeText(texts[t], false);
        reference.snapshot(shows[t]);
    }
    // Compares one cell with the same cell of a reference picture, one pixel row at a time. The
    // text row counts from 1 and the cell from 0, hence kRow - 1 for the top edge and no
    // correction for the column.
    const auto cellAsIn = [&](const std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& want, int cell) {
        for (int y = (kRow - 1) * DisplaySurface::kCellHeight; y < kRow * DisplaySurface::kCellHeight; ++y) {
            const auto from = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(cell) * DisplaySurface::kCellWidth) * 3;
            const auto count = static_cast<std::ptrdiff_t>(DisplaySurface::kCellWidth * 3);
            const auto at = static_cast<std::ptrdiff_t>(from);
            if (!std::equal(rgb.begin() + at, rgb.begin() + at + count, want.begin() + at)) return false;
        }
        return true;
    };

    // Written before the presenter starts, because a blank cell would match neither reference and
    // count as torn.
    surface.locate(kRow, 1);
    surface.writeText(texts[0], false);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, taken{0};
    std::thread presenter([&] {
        std::vector<std::uint8_t> rgb;
        while (!stop.load()) {
            surface.snapshot(rgb);
            for (int cell = 0; cell < kCells; ++cell) {
                // Cells are judged one by one: a snapshot may catch some cells with the old text
                // and others with the new, and that is allowed.
                if (!cellAsIn(rgb, shows[0], cell) && !cellAsIn(rgb, shows[1], cell)) ++torn;
            }
            ++taken;
        }
    });
    int writes = 0;
    for (; writes < 20000 || taken.load() < 20; ++writes) {
        // Brings the cursor back each time; without it the second text would continue behind the
        // first.
        surface.locate(kRow, 1);
        surface.writeText(texts[(writes + 1) % 2], false);
    }
    stop = true;
    presenter.join();
    EXPECT_EQ(torn.load(), 0);

    std::vector<std::uint8_t> last;
    surface.snapshot(last);
    // The last pass of the loop used writes - 1, and so wrote texts[writes % 2]: after 20000
    // writes that is texts[0]. With the thread joined, every cell must show this text and no
    // longer either of the two.
    for (int cell = 0; cell < kCells; ++cell) EXPECT_TRUE(cellAsIn(last, shows[writes % 2], cell)) << cell;
}


}  // namespace
}  // namespace kestrel
