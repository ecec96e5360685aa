// Spot plotting: position of each spot, classification, the latest-spot
// panel and the others list, on a real surface with the frame drawn.

#include "display/SpotPlotter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ChartFrameTestSupport.h"
#include "tests/support/SurfaceTestSupport.h"
#include "display/ChartFrame.h"

namespace kestrel {
namespace {

using testing::ChartBench;
using testing::readCells;

SpotRecord spot(std::string call, std::string time, std::int16_t snr) {
    SpotRecord r;
    r.call = std::move(call);
    r.secondItem = "x";
    r.time = std::move(time);
    r.snr = snr;
    return r;
}

class SpotPlotterTest : public ::testing::Test {
protected:
    SpotPlotterTest() {
        setup.logPath = "spots.log";
        setup.watchedCalls = {"Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q5EEE", "Q6FFF"};
        frame.setUpSurface(bench.steps);
    }
    // A fresh pass: frame and legend, then the records in order.
    void pass(const std::vector<SpotRecord>& records) {
        frame.drawFrameAndLegend(bench.steps, setup);
        plotter.beginPass();
        for (const SpotRecord& r : records) plotter.plotSpot(bench.steps, r, setup);
    }
    int pixel(int x, int y) const { return bench.surface.pixel(x, y); }
    // Points drawn in the top 330 rows outside the frame's own pixels: only
    // spots can have changed these after setUpSurface alone.
    std::vector<std::array<int, 3>> drawnPoints() const {
        std::vector<std::array<int, 3>> points;
        for (int y = 0; y < 330; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (pixel(x, y) != 0) points.push_back({x, y, pixel(x, y)});
            }
        }
        return points;
    }
    void plotAlone(const SpotRecord& r) {
        plotter.beginPass();
        plotter.plotSpot(bench.steps, r, setup);
    }

    ChartBench bench;
    SetupData setup;
    ChartFrame frame{bench.surface};
    SpotPlotter plotter{bench.surface, bench.errors};
};

TEST_F(SpotPlotterTest, RoadOfOneSpot) {
    pass({spot("Q1AAA", "1042", 3)});
    EXPECT_EQ(pixel(289, 196), 2);
    for (auto [dx, dy] : std::vector<std::array<int, 2>>{{3, 0}, {-3, 0}, {0, 3}, {0, -3}, {2, 2}, {-2, -2}, {1, 0}, {0, -1}, {2, -1}}) {
        EXPECT_EQ(pixel(289 + dx, 196 + dy), 2) << dx << "," << dy;
    }
    EXPECT_EQ(pixel(290, 197), 14) << "diagonal neighbour untouched";
    EXPECT_EQ(pixel(293, 196), 14) << "outside the dot";
    EXPECT_EQ(readCells(bench.surface, 22, 35, 12, 15), "Latest spot:");
    EXPECT_EQ(readCells(bench.surface, 22, 50, 22, 15), "  Q1AAA 1042  3 dB    ");
    EXPECT_TRUE(plotter.othersList().empty());
    EXPECT_FALSE(bench.errors.isPending());
}

struct Across {
    const char* time;
    int column;
};

void PrintTo(const Across& c, std::ostream* os) { *os << "time \"" << c.time << "\" column " << c.column; }

class TimeToColumn : public SpotPlotterTest, public ::testing::WithParamInterface<Across> {};

TEST_P(TimeToColumn, LandsOnItsColumn) {
    const Across& c = GetParam();
    plotAlone(spot("Q9ZZZ", c.time, 3));
    const std::vector<std::array<int, 3>> expected{{c.column, 196, 15}};
    EXPECT_EQ(drawnPoints(), expected);
}

INSTANTIATE_TEST_SUITE_P(Times, TimeToColumn,
                         ::testing::Values(Across{"0000", 32}, Across{"00:00", 32}, Across{"0730", 212},
                                           Across{"07:30", 212}, Across{"1234", 334}, Across{"12:34", 334},
                                           Across{"2359", 608}, Across{"23:59", 608},
                                           Across{"12:34:56", 342},  // seconds taken as the minutes
                                           Across{"9:05", 250},      // hour text "9:" is 9
                                           Across{"1:5", 56},        // minute text ":5" is 0
                                           Across{"5", 154},         // hour and minute text both "5"
                                           Across{"", 32}, Across{"ab:cd", 32},
                                           Across{"0001", 32},   // 0.4 rounds down
                                           Across{"0002", 33},   // 0.8 rounds up
                                           Across{"0003", 33}),  // 1.2
                         [](const auto& param) { return "case" + std::to_string(param.index); });

struct Up {
    std::int16_t snr;
    int row;
};

void PrintTo(const Up& c, std::ostream* os) { *os << "SNR " << c.snr << " row " << c.row; }

class SnrToRow : public SpotPlotterTest, public ::testing::WithParamInterface<Up> {};

TEST_P(SnrToRow, LandsOnItsRow) {
    const Up& c = GetParam();
    plotAlone(spot("Q9ZZZ", "1234", c.snr));
    EXPECT_EQ(pixel(334, c.row), 15);
    if (c.row < 330) {
        const std::vector<std::array<int, 3>> expected{{334, c.row, 15}};
        EXPECT_EQ(drawnPoints(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Snrs, SnrToRow,
                         ::testing::Values(Up{-10, 279}, Up{-5, 247}, Up{-1, 221}, Up{0, 215}, Up{3, 196},
                                           Up{10, 151}, Up{20, 87}, Up{25, 55},
                                           Up{30, 23},     // above the chart frame, not clipped
                                           Up{-20, 343},   // below the chart, over the panel row
                                           Up{1, 209},     // 89.4
                                           Up{2, 202},     // 95.8
                                           Up{-2, 228}),   // 70.2
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST_F(SpotPlotterTest, OffTheSurfaceDrawsNothingButPanelAndListStillChange) {
    for (std::int16_t snr : {std::int16_t{40}, std::int16_t{-50}, std::int16_t{32767}, std::int16_t{-32768}}) {
        SCOPED_TRACE(snr);
        plotAlone(spot("Q9ZZZ", "1234", snr));
        EXPECT_TRUE(drawnPoints().empty());
        EXPECT_EQ(readCells(bench.surface, 22, 52, 5, 15), "Q9ZZZ");
        EXPECT_EQ(plotter.othersList(), "Q9ZZZ ");
        EXPECT_EQ(readCells(bench.surface, 26, 19, 6, 15), "Q9ZZZ ");
        EXPECT_FALSE(bench.errors.isPending());
    }
}

struct Classified {
    std::array<std::string, 6> watched;
    std::string call;
    int colour;  // 15: another call, a single pixel
    const char* why;
};

TEST_F(SpotPlotterTest, Classification) {
    const Classified cases[] = {
        {{"Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q5EEE", "Q6FFF"}, "Q1AAA", 2, "watched call 1"},
        {{"Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q5EEE", "Q6FFF"}, "Q6FFF", 4, "watched call 6"},
        {{"Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q2BBB", "Q6FFF"}, "Q2BBB", 1, "listed twice: the later colour wins"},
        {{"Q1ABC", "", "", "", "", ""}, "q1abc", 15, "case counts"},
        {{"Q1ABC", "", "", "", "", ""}, "Q1ABC ", 15, "a trailing blank counts"},
        {{"Q1ABC", "", "", "", "", ""}, "Q1AB", 15, "a prefix is no match"},
        {{"Q1AAA", "Q2BBB", "", "Q4DDD", "Q5EEE", "Q6FFF"}, "", 7, "empty call matches empty watched call 3"},
        {{"Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q5EEE", "Q6FFF"}, "", 15, "empty call with no empty watched call"},
    };
    for (const Classified& c : cases) {
        SCOPED_TRACE(c.why);
        ChartBench bench2;
        ChartFrame frame2(bench2.surface);
        SpotPlotter plotter2(bench2.surface, bench2.errors);
        SetupData setup2;
        setup2.watchedCalls = c.watched;
        frame2.setUpSurface(bench2.steps);
        plotter2.beginPass();
        plotter2.plotSpot(bench2.steps, spot(c.call, "1042", 3), setup2);
        EXPECT_EQ(bench2.surface.pixel(289, 196), c.colour);
        const bool dot = c.colour != 15;
        EXPECT_EQ(bench2.surface.pixel(292, 196), dot ? c.colour : 0);
        EXPECT_EQ(plotter2.othersList().empty(), dot);
    }
}

struct Growth {
    std::vector<std::string> calls;
    std::string list;
    const char* why;
};

TEST_F(SpotPlotterTest, OthersListGrowth) {
    const Growth cases[] = {
        {{"Q7GGG", "Q8HHH", "Q7GGG"}, "Q7GGG Q8HHH ", "first appearance order, no repeats"},
        {{"Q1ABC", "Q1AB"}, "Q1ABC ", "text inside an entry is not added"},
        {{"Q1AB", "Q1ABC"}, "Q1AB Q1ABC ", "a longer call is added"},
        {{"Q1AB", "Q2CD", "AB Q"}, "Q1AB Q2CD ", "across an entry and its blank"},
        {{"Q7GGG", "Q1AAA", "Q8HHH"}, "Q7GGG Q8HHH ", "watched calls stay out"},
        {{"", ""}, " ", "empty call into an empty list"},
        {{"Q7GGG", ""}, "Q7GGG ", "empty call found at position 1"},
    };
    for (const Growth& g : cases) {
        SCOPED_TRACE(g.why);
        plotter.beginPass();
        for (const std::string& call : g.calls) plotter.plotSpot(bench.steps, spot(call, "1200", 0), setup);
        EXPECT_EQ(plotter.othersList(), g.list);
        EXPECT_EQ(readCells(bench.surface, 26, 19, static_cast<int>(g.list.size()) + 1, 15), g.list + " ");
    }
}

TEST_F(SpotPlotterTest, OthersListShowsOnlyItsFirst224Characters) {
    std::vector<SpotRecord> records;
    std::string expected;
    for (int i = 0; i < 50; ++i) {  // 50 entries of 6 characters: 300 in all
        std::string call = "Q" + std::to_string(i % 10) + "X" + static_cast<char>('A' + i / 10) + static_cast<char>('A' + i % 10);
        records.push_back(spot(call, "1200", 0));
        expected += call + " ";
    }
    pass(records);
    // The list stops growing with the entry that takes it to 224 characters
    // or more (38 entries, 228): nothing after it could show.
    ASSERT_EQ(plotter.othersList(), expected.substr(0, 228));
    EXPECT_EQ(readCells(bench.surface, 26, 19, 56, 15), expected.substr(0, 56));
    EXPECT_EQ(readCells(bench.surface, 27, 19, 56, 15), expected.substr(56, 56));
    EXPECT_EQ(readCells(bench.surface, 28, 19, 56, 15), expected.substr(112, 56));
    EXPECT_EQ(readCells(bench.surface, 29, 19, 56, 15), expected.substr(168, 56));
    EXPECT_EQ(readCells(bench.surface, 29, 75, 1, 15), " ") << "nothing beyond column 74";
}

TEST_F(SpotPlotterTest, OthersRowsKeptWhenAPassHasOnlyWatchedCalls) {
    pass({spot("Q7GGG", "0915", -12)});
    pass({spot("Q1AAA", "1042", 3)});
    EXPECT_TRUE(plotter.othersList().empty());
    EXPECT_EQ(readCells(bench.surface, 26, 19, 6, 15), "Q7GGG ");
}

TEST_F(SpotPlotterTest, PanelText) {
    struct Panel {
        SpotRecord record;
        std::string shown;  // columns 50..71
    };
    const Panel cases[] = {
        {spot("Q1ABC", "12:34", -5), "  Q1ABC 12:34 -5 dB   "},
        {spot("Q1ABC", "12:34", 5), "  Q1ABC 12:34  5 dB   "},
        {spot("Q1ABC", "12:34", 0), "  Q1ABC 12:34  0 dB   "},
        {spot("", "2230", -7), "   2230 -7 dB         "},
        {spot("Q7GGG", "0915", -32768), "  Q7GGG 0915 -32768 dB"},
    };
    for (const Panel& p : cases) {
        SCOPED_TRACE(p.shown);
        plotter.plotSpot(bench.steps, p.record, setup);
        EXPECT_EQ(readCells(bench.surface, 22, 50, 22, 15), p.shown);
    }
}

TEST_F(SpotPlotterTest, LongPanelTextLeavesItsTailBeyondTheBlankField) {
    plotter.plotSpot(bench.steps, spot("Q1LONGCALL", "12:34:56", 10), setup);
    plotter.plotSpot(bench.steps, spot("Q7GGG", "0915", 1), setup);
    // The first text ran to column 77; the field only blanks up to column 71.
    EXPECT_EQ(readCells(bench.surface, 22, 50, 29, 15), "  Q7GGG 0915  1 dB     10 dB ");
}

TEST_F(SpotPlotterTest, StatementNumbersOfEachBranch) {
    bench.checker.statements.clear();
    plotter.beginPass();
    plotter.plotSpot(bench.steps, spot("Q1AAA", "1042", 3), setup);
    EXPECT_EQ(bench.checker.statements,
              (std::vector<std::uint32_t>{243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 255, 257, 259, 260, 261, 262,
                                          263, 264}));
    bench.checker.statements.clear();
    plotter.plotSpot(bench.steps, spot("Q7GGG", "1042", 3), setup);
    EXPECT_EQ(bench.checker.statements,
              (std::vector<std::uint32_t>{243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 255, 257, 259, 260, 266, 267,
                                          268, 270, 271, 272, 273, 274, 275, 276, 277}));
    bench.checker.statements.clear();
    plotter.plotSpot(bench.steps, spot("Q7GGG", "1042", 3), setup);
    EXPECT_EQ(std::count(bench.checker.statements.begin(), bench.checker.statements.end(), 268u), 0)
        << "a call already listed is not added";
}

TEST_F(SpotPlotterTest, LaterSpotWinsTheSharedPixel) {
    pass({spot("Q1AAA", "1042", 3), spot("Q7GGG", "1042", 3)});
    EXPECT_EQ(pixel(289, 196), 15);
    EXPECT_EQ(pixel(292, 196), 2) << "circles of the earlier dot stay";
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

// A surface with the frame drawn and a plotter on it, its step runner
// settling the surface before every check, as the refresh pass has it.
// Quiet: the event flag stays clear unless the test sets it, and a check
// then takes the snapshot the presentation would show. Otherwise the
// bench's recorder keeps it set, so every step ends with a check and each
// statement acts alone.
struct PanelRig {
    explicit PanelRig(bool quiet) : steps(bench.errors, quiet ? pictures : bench.checker) {
        if (quiet) bench.errors.clearEventFlag();
        pictures.onCheck = [this](std::uint32_t) { bench.surface.snapshot(seen); };
        steps.defer(bench.surface);
        setup.logPath = "spots.log";
        setup.watchedCalls = {"Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q5EEE", "Q6FFF"};
        frame.setUpSurface(steps);
        frame.drawFrameAndLegend(steps, setup);
        plotter.beginPass();
    }
    std::vector<std::uint8_t> plane() const {
        std::vector<std::uint8_t> p;
        bench.surface.copyIndexPlane(p);
        return p;
    }
    std::vector<std::uint8_t> snapshot() const {
        std::vector<std::uint8_t> rgb;
        bench.surface.snapshot(rgb);
        return rgb;
    }

    ChartBench bench;
    testing::RecordingChecker pictures{bench.errors, testing::RecordingChecker::Mode::AnswerYes};
    std::vector<std::uint8_t> seen;  // the snapshot of the last check
    StepRunner steps;
    SetupData setup;
    ChartFrame frame{bench.surface};
    SpotPlotter plotter{bench.surface, bench.errors};
};

const SpotRecord kPanelRecords[] = {
    spot("Q1ABC", "12:34", -5),
    spot("Q1AAA", "12:34", -5),                // watched: the cursor stays after the text
    spot("Q7GGG", "0915", 12),
    spot("", "2230", -7),                      // no call
    spot("Q7LONGCALLXYZW", "12:34:56", -5),   // ends in column 80: a line break owed
    spot("Q7LONGCALL", "12:34:56", -5),       // longer than the field
    spot("Q7GGG", "1200", 1),
    spot("Q1AAA", "12:34:56.789", -5),        // watched, longer than the field
    spot("Q1AAA", "1200", 1),                 // shorter: the longer text's end stays
    spot("Q7GGG", "1100", -19),               // its pixel lands on the label, in a blank row of a glyph
    spot("Q7HHH", "1001", 3),                 // the label is written again
    spot("Q7HHH", "1530", -19),               // its pixel lands on the field, in a blank row of a glyph
    spot("Q7LONGERCALLXYZ", "12:34:56", -5),  // runs past column 80: written part by part
    spot("Q7\x1cGG", "1200", 1),             // a cursor code: written part by part
    spot("Q2BBB", "0700", -32768),
    spot("Q7GGG", "0915", 1),
    spot("Q3CCC", "915", 1),
};

// With no check due, the panel's blanks and text make one text, which the
// surface puts off while the next record's field covers it (and nothing
// could see it), and the label is left alone while nothing else drew on
// row 22. Once the surface has written what it put off (as at the end of a
// pass), the frame and the cursor are what the statements one by one leave,
// after any number of records.
TEST(SpotPanelAsOneWrite, LeavesWhatTheStatementsLeave) {
    PanelRig stepwise(false);
    ASSERT_TRUE(stepwise.steps.checkDue());
    struct Left {
        std::vector<std::uint8_t> plane;
        std::int32_t row, column;
        bool lineBreakPending;
    };
    std::vector<Left> afterEach;
    for (const SpotRecord& r : kPanelRecords) {
        stepwise.plotter.plotSpot(stepwise.steps, r, stepwise.setup);
        afterEach.push_back({stepwise.plane(), stepwise.bench.surface.cursorRow(), stepwise.bench.surface.cursorColumn(),
                             stepwise.bench.surface.lineBreakPending()});
    }

    // Every run of the records from the first, plotted without a break.
    for (std::size_t count = 1; count <= std::size(kPanelRecords); ++count) {
        const SpotRecord& last = kPanelRecords[count - 1];
        SCOPED_TRACE("up to " + last.call + " " + last.time);
        PanelRig folded(true);
        ASSERT_FALSE(folded.steps.checkDue());
        for (std::size_t i = 0; i < count; ++i) folded.plotter.plotSpot(folded.steps, kPanelRecords[i], folded.setup);
        folded.bench.surface.settle();
        const Left& want = afterEach[count - 1];
        ASSERT_TRUE(testing::sameIndexPlane(want.plane, folded.plane()));
        EXPECT_EQ(folded.bench.surface.cursorRow(), want.row);
        EXPECT_EQ(folded.bench.surface.cursorColumn(), want.column);
        EXPECT_EQ(folded.bench.surface.lineBreakPending(), want.lineBreakPending);
    }
}

// An event check (a report, Pause, a stop) sees the field as the statements
// left it: the runner has the surface write what it put off before the
// check, so even the presentation's snapshot, which writes nothing itself,
// shows it.
TEST(SpotPanelAsOneWrite, AnEventCheckSeesTheFieldWritten) {
    PanelRig folded(true);
    PanelRig stepwise(false);
    for (const SpotRecord& r : kPanelRecords) {
        SCOPED_TRACE(r.call + " " + r.time);
        folded.plotter.plotSpot(folded.steps, r, folded.setup);
        stepwise.plotter.plotSpot(stepwise.steps, r, stepwise.setup);
        folded.bench.errors.setEventFlag();
        folded.steps.checkpoint(241);
        ASSERT_EQ(stepwise.snapshot(), folded.seen);
    }
}

}  // namespace
}  // namespace kestrel
