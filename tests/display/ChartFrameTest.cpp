// The chart frame and legend, probed pixel by pixel on a real surface.

#include "display/ChartFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "tests/support/ChartFrameTestSupport.h"

namespace kestrel {
namespace {

using testing::ChartBench;
using testing::readCells;

// Gives six different calls of five letters each, so a name read back from the legend tells which
// slot it came from and fills exactly the five cells the tests read.
SetupData watchedSix() {
    SetupData setup;
    setup.logPath = "spots.log";
    setup.watchedCalls = {"Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q5EEE", "Q6FFF"};
    return setup;
}

class ChartFrameTest : public ::testing::Test {
protected:
    // Sets the surface up first and then draws, so every test of this fixture starts from a
    // finished picture, and a test that draws again does so on top of it.
    void SetUp() override {
        frame.setUpSurface(bench.steps);
        frame.drawFrameAndLegend(bench.steps, watchedSix());
    }
    ChartBench bench;
    // Declared after bench because members are built in declaration order and the frame is
    // constructed from bench.surface.
    ChartFrame frame{bench.surface};
};

struct Probe {
    int x, y, index;
    const char* what;
};

TEST_F(ChartFrameTest, FramePixelsAfterAPassWithoutSpots) {
    // The ticks are 24 pixels an hour apart from x = 32, so hour 12 is at 32 + 12 * 24 = 320. The
    // grid lines are 64 pixels per 10 dB, so 0 dB is at 279 - 64 = 215. Pixel row 304 is the first
    // one of text row 20, (20 - 1) * 16, where the hour labels overwrite the tick.
    const Probe probes[] = {
        {31, 42, 14, "inside of the chart area is white"},
        {30, 41, 8, "top-left corner of the outline"},
        {612, 300, 8, "bottom-right corner of the outline"},
        {30, 279, 7, "grid line crosses the left outline"},
        {612, 151, 7, "grid line crosses the right outline"},
        {27, 87, 7, "grid line sticks out left of the area"},
        {26, 87, 0, "and no further"},
        {32, 303, 8, "hour 0 tick, last visible row"},
        {32, 304, 0, "tick row repainted by the hour labels' cells"},
        {608, 301, 8, "hour 24 tick"},
        {320, 301, 8, "hour 12 tick"},
        {33, 301, 0, "between ticks"},
        {300, 279, 7, "grid line at -10 dB"},
        {300, 215, 7, "grid line at 0 dB"},
        {300, 151, 7, "grid line at +10 dB"},
        {300, 87, 7, "grid line at +20 dB"},
        {300, 88, 14, "beside a grid line"},
        {29, 100, 0, "left of the chart area"},
        {613, 100, 0, "right of the chart area"},
        {388, 333, 8, "panel box corner"},
        {586, 352, 8, "panel box opposite corner"},
        {500, 333, 8, "panel box top edge"},
        {387, 333, 0, "left of the panel box"},
        {78, 408, 15, "marker of other calls"},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(bench.surface.pixel(p.x, p.y), p.index) << "at (" << p.x << ", " << p.y << ")";
    }
}

TEST_F(ChartFrameTest, PaletteOfTheSystem) {
    EXPECT_EQ(bench.surface.paletteEntry(0), (std::array<std::uint8_t, 3>{255, 251, 207}));
    EXPECT_EQ(bench.surface.paletteEntry(14), (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(bench.surface.paletteEntry(15), (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(bench.surface.paletteEntry(8), (std::array<std::uint8_t, 3>{85, 85, 85}));
}

TEST_F(ChartFrameTest, LegendDotsLeaveCentreAndDiagonalsAlone) {
    // Each centre lies in the middle of a legend text row: row 23 covers pixel rows 352 to 367, so
    // its dot sits at 360. The dots are ten pixels left of the names, which start at x = 88 and x
    // = 192.
    const std::array<std::array<int, 2>, 6> centres{{{78, 360}, {78, 376}, {78, 392}, {182, 360}, {182, 376}, {182, 392}}};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k + 1);
        const int cx = centres[k][0], cy = centres[k][1];
        const int colour = WatchColours::kColours[k];
        // Counts over the 7 by 7 square around the centre. The outlines of radius 1, 2 and 3 have
        // 4, 12 and 16 pixels and share none, which makes 32.
        int set = 0;
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                if (bench.surface.pixel(cx + dx, cy + dy) == colour) ++set;
            }
        }
        EXPECT_EQ(set, 32);
        EXPECT_EQ(bench.surface.pixel(cx, cy), 0);
        EXPECT_EQ(bench.surface.pixel(cx - 1, cy - 1), 0);
        EXPECT_EQ(bench.surface.pixel(cx + 1, cy + 1), 0);
    }
    // Watched call 1 by the figures of the chart's own description.
    for (auto [x, y] : std::array<std::array<int, 2>, 4>{{{75, 360}, {81, 360}, {78, 357}, {78, 363}}}) {
        EXPECT_EQ(bench.surface.pixel(x, y), 2) << x << "," << y;
    }
}

TEST_F(ChartFrameTest, FixedTextsAndLegend) {
    struct Row {
        int row, column, colour;
        const char* text;
    };
    // Column 4 starts at x = 24, so the two digits of "00" span 24 to 39 and are centred on the
    // hour 0 tick at x = 32. The following labels are six columns, or 48 pixels, apart, which is
    // two hours. The dB labels are two rows, or 32 pixels, apart for 5 dB.
    const Row rows[] = {
        {22, 10, 15, "Calls spotted:"},
        {26, 12, 15, "Other:"},
        {20, 4, 15, "00    02    04    06    08    10    12    14    16    18    20    22     hrs"},
        {18, 1, 15, "-10"}, {16, 1, 15, "- 5"}, {14, 1, 15, "  0"}, {12, 1, 15, "  5"},
        {10, 1, 15, " 10"}, {8, 1, 15, " 15"}, {6, 1, 15, " 20"}, {4, 1, 15, " 25"},
        {3, 1, 15, " dB"}, {19, 1, 15, "SNR"},
        {23, 12, 2, "Q1AAA"}, {24, 12, 12, "Q2BBB"}, {25, 12, 7, "Q3CCC"},
        {23, 25, 13, "Q4DDD"}, {24, 25, 1, "Q5EEE"}, {25, 25, 4, "Q6FFF"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const std::string expected = r.text;
        EXPECT_EQ(readCells(bench.surface, r.row, r.column, static_cast<int>(expected.size()), r.colour), expected);
    }
    // "Other:" covers pixel columns 88..135 of pixel rows 400..415 and no more.
    EXPECT_EQ(readCells(bench.surface, 26, 11, 1, 15), " ");
    EXPECT_EQ(readCells(bench.surface, 26, 18, 1, 15), " ");
    // The names were written in six other colours, so the drawing has to put the foreground back
    // to 15 for text that follows.
    EXPECT_EQ(bench.surface.foreground(), 15);
}

TEST_F(ChartFrameTest, ShorterCallLeavesTheOldTailVisible) {
    SetupData setup = watchedSix();
    // Six letters fill columns 12 to 17. The four letters drawn next replace columns 12 to 15
    // only, so "CD" stays in 16 and 17: the legend does not blank a name's field before writing
    // it.
    setup.watchedCalls[0] = "Q1ABCD";
    frame.drawFrameAndLegend(bench.steps, setup);
    setup.watchedCalls[0] = "Q1AB";
    frame.drawFrameAndLegend(bench.steps, setup);
    EXPECT_EQ(readCells(bench.surface, 23, 12, 6, 2), "Q1ABCD");
}

TEST_F(ChartFrameTest, SameCallTwiceIsListedInBothColours) {
    SetupData setup = watchedSix();
    // Slots 1 and 4 stand in the same text row but in different columns, so both entries can be
    // read back, each in the colour of its own slot.
    setup.watchedCalls[1] = "Q9XYZ";
    setup.watchedCalls[4] = "Q9XYZ";
    frame.drawFrameAndLegend(bench.steps, setup);
    EXPECT_EQ(readCells(bench.surface, 24, 12, 5, 12), "Q9XYZ");
    EXPECT_EQ(readCells(bench.surface, 24, 25, 5, 1), "Q9XYZ");
}

TEST(ChartFrameOrder, AllEmptyCallsLeaveOnlyHeadingDotsAndMarker) {
    // Uses a bench of its own because the fixture has already drawn six names, and empty calls
    // would leave those on the surface.
    ChartBench bench;
    ChartFrame frame(bench.surface);
    frame.setUpSurface(bench.steps);
    frame.drawFrameAndLegend(bench.steps, SetupData{});
    for (int row : {23, 24, 25}) {
        EXPECT_EQ(readCells(bench.surface, row, 12, 5, 15), "     ");
        EXPECT_EQ(readCells(bench.surface, row, 25, 5, 15), "     ");
    }
    // The leftmost pixel of the first dot: dots are drawn for slots without a call too.
    EXPECT_EQ(bench.surface.pixel(75, 360), 2);
    EXPECT_EQ(bench.surface.pixel(78, 408), 15);
}

// Each step ends with the event check under its own number, in the order of
// the drawing, so Pause and a stop request land between steps.
TEST(ChartFrameOrder, StatementNumbers) {
    ChartBench bench;
    ChartFrame frame(bench.surface);
    frame.setUpSurface(bench.steps);
    EXPECT_EQ(bench.checker.statements, (std::vector<std::uint32_t>{108, 109, 110, 111}));

    // Drops the numbers of the set-up, so the list below holds the drawing steps alone.
    bench.checker.statements.clear();
    frame.drawFrameAndLegend(bench.steps, SetupData{});
    const auto& seen = bench.checker.statements;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 156u);
    // Sorted still allows equal neighbours. With the adjacent_find check below, the numbers must
    // strictly increase, so no step reports twice.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    EXPECT_LE(seen.back(), 229u);
    EXPECT_EQ(frame.watchColours(), WatchColours::kColours);
}

}  // namespace
}  // namespace kestrel
