// Text on the DisplaySurface: glyph cells, wrapping, the owed line break,
// scrolling of the text view and the control codes.
// scrolling of the text view and the control codes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "display/DisplaySurface.h"
#include "tests/support/SurfaceTestSupport.h"

namespace kestrel {
namespace {

using testing::TextTest;

using testing::cellShows;
using testing::sameIndexPlane;

// Planes here are row-major with kW bytes to a pixel row and text rows are 16 pixel rows high, so
// text row r, counted from 1, starts at index 16 * (r - 1) * kW. Row 30 starts at 464 * kW. The
// scrolling tests build their expected planes from this.
constexpr int kW = DisplaySurface::kWidth;
constexpr int kH = DisplaySurface::kHeight;

// ---------------------------------------------------------------- cells

TEST_F(TextTest, GlyphCellIsPaintedWhole) {
    // The fill in colour 3 makes an unpainted pixel visible: a write that set only the glyph's
    // strokes would leave 3 where the cell should be 0. Row 2, column 5 covers x 32 to 39 and y 16
    // to 31, so x 31 and x 40 are its nearest neighbours.
    surface.fillBox(0, 0, 639, 479, 3);
    surface.setForeground(14);
    surface.locate(2, 5);
    surface.writeText("A", false);
    EXPECT_TRUE(cellShows(surface, 2, 5, 'A', 14, 0));
    EXPECT_EQ(surface.pixel(31, 16), 3) << "the cell to the left is untouched";
    EXPECT_EQ(surface.pixel(40, 16), 3) << "the cell to the right is untouched";
    expectCursor(2, 6);
}

TEST_F(TextTest, BlankErasesItsCell) {
    surface.writeText("W", false);
    // Pixel (3, 3) belongs to the cell at row 1, column 1, but it is not part of what a text write
    // left there. The blank therefore has to paint all of its background and cannot just undo the
    // W.
    surface.setPixel(3, 3, 9);  // graphics in the cell go too
    surface.locate(1, 1);
    surface.writeText(" ", false);
    EXPECT_TRUE(cellShows(surface, 1, 1, ' '));
}

TEST_F(TextTest, ControlCodesOutsideTheTableAreGlyphs) {
    for (int code : {0, 1, 8, 14, 27, 127, 255}) {
        SCOPED_TRACE(code);
        surface.locate(3, 10);
        // The string is built from a count and a character because code 0 in a plain literal would
        // end the text and leave nothing to write.
        surface.writeText(std::string(1, static_cast<char>(code)), false);
        EXPECT_TRUE(cellShows(surface, 3, 10, static_cast<std::uint8_t>(code)));
        expectCursor(3, 11);
    }
}

// A cell that shows a glyph is skipped when the same glyph is written again
// in the same colours; any other drawing into the cell must make the next
// write paint it again.
TEST_F(TextTest, RewritingAGlyphRepaintsAfterOtherDrawing) {
    // Each drawing touches the cell at row 3, column 3, which covers x 16 to 23 and y 32 to 47.
    // The foreground case leaves the pixels alone and changes only the colour the next write must
    // use. A new drawing operation on the surface needs a row here, aimed into that cell.
    const struct {
        const char* name;
        std::function<void(DisplaySurface&)> disturb;
    } cases[] = {
        {"setPixel", [](DisplaySurface& s) { s.setPixel(19, 36, 5); }},
        {"drawLine", [](DisplaySurface& s) { s.drawLine(0, 36, 639, 36, 5); }},
        {"drawBox", [](DisplaySurface& s) { s.drawBox(17, 33, 22, 40, 5); }},
        {"fillBox", [](DisplaySurface& s) { s.fillBox(0, 20, 100, 100, 5); }},
        {"drawCircle", [](DisplaySurface& s) { s.drawCircle(20, 38, 3, 5); }},
        {"clear", [](DisplaySurface& s) { s.clear(); }},
        {"code 12", [](DisplaySurface& s) { s.writeText("\f", false); }},
        {"foreground", [](DisplaySurface& s) { s.setForeground(4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        surface.selectMode();
        surface.locate(3, 3);
        surface.writeText("M", false);
        c.disturb(surface);
        surface.locate(3, 3);
        surface.writeText("M", false);
        // The expected colour is read from the surface, so the foreground case is compared in 4
        // and the others in whatever colour is in force.
        EXPECT_TRUE(cellShows(surface, 3, 3, 'M', static_cast<std::uint8_t>(surface.foreground()), 0));
    }
}

// What the surface remembers about shown glyphs must move with the pixels. If it stayed with the
// rows, row 1 would still count as showing R and row 2 as showing Q, both writes would be skipped,
// and the screen would keep Q on row 1 and nothing on row 2.
TEST_F(TextTest, RewritingAfterScrollFollowsTheMovedCells) {
    surface.locate(2, 1);
    surface.writeText("Q", false);
    surface.locate(1, 1);
    surface.writeText("R", false);
    surface.locate(29, 1);
    surface.writeText("", true);  // scroll: row 1 now shows Q, row 2 what row 3 showed
    EXPECT_TRUE(cellShows(surface, 1, 1, 'Q'));
    surface.locate(1, 1);
    surface.writeText("R", false);
    surface.locate(2, 1);
    surface.writeText("Q", false);
    EXPECT_TRUE(cellShows(surface, 1, 1, 'R'));
    EXPECT_TRUE(cellShows(surface, 2, 1, 'Q'));
}

// ---------------------------------------------------------------- wrapping

TEST_F(TextTest, FitCheckAndWrapping) {
    // A text that starts right of column 1 and would run past column 80 moves whole to the next
    // row. From column 70, 11 glyphs end at 70 + 11 - 1 = 80 and stay; 12 would need column 81, so
    // they start at row 2, column 1 and leave the cursor in column 13.
    struct Case {
        int column;
        std::size_t length;
        bool endLine;
        int firstRow, firstColumn;  // where the first glyph lands
        int row, column2;           // cursor afterwards
        bool pending;
        const char* why;
    };
    const Case cases[] = {
        {70, 11, false, 1, 70, 1, 80, true, "ends exactly in column 80: a line break is owed"},
        {70, 12, false, 2, 1, 2, 13, false, "does not fit: starts on the next row"},
        {1, 100, false, 1, 1, 2, 21, false, "from column 1 no fit check: wraps after column 80"},
        {1, 80, true, 1, 1, 2, 1, false, "80 with endLine: exactly one row lower"},
        {1, 80, false, 1, 1, 1, 80, true, "80 without endLine: break owed"},
        {1, 81, false, 1, 1, 2, 2, false, "81: one glyph on the next row"},
        {5, 3, true, 1, 5, 2, 1, false, "endLine after a short text"},
        {1, 0, false, 1, 1, 1, 1, false, "empty text"},
        {1, 0, true, 1, 1, 2, 1, false, "empty text with endLine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        surface.selectMode();
        surface.locate(1, c.column);
        const std::string text = letters(c.length);
        surface.writeText(text, c.endLine);
        expectCursor(c.row, c.column2, c.pending);
        // The glyphs lie in reading order from the first cell.
        int row = c.firstRow, column = c.firstColumn;
        // Checking the cursor alone would miss glyphs painted in the wrong cells, so this walks
        // the cells with its own wrap. In the 100-glyph case, byte 79 is in row 1, column 80 and
        // byte 80 in row 2, column 1.
        for (std::size_t i = 0; i < text.size(); ++i) {
            ASSERT_TRUE(cellShows(surface, row, column, static_cast<std::uint8_t>(text[i]))) << "byte " << i;
            if (++column > 80) {
                column = 1;
                ++row;
            }
        }
    }
}

// After a glyph in column 80 the cursor still reports column 80, and the break is held as a
// separate flag. The cases show what pays that break, what cancels it and what leaves it alone.
// The steps of one case share the surface, so each starts from the state the previous one left.
TEST_F(TextTest, TheOwedLineBreak) {
    const std::string fill = letters(11);
    struct Step {
        enum Kind { Write, WriteLine, Locate } kind;
        std::string text;
        int row, column;  // locate target, or the expected cursor afterwards
        bool pending;
    };
    struct Case {
        const char* why;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"the next non-empty text starts a new row",
         {{Step::Write, "xyz", 2, 4, false}}},
        {"locate cancels it",
         {{Step::Locate, "", 1, 5, false}, {Step::Write, "xyz", 1, 8, false}}},
        {"an empty text leaves it owed",
         {{Step::Write, "", 1, 80, true}, {Step::Write, "", 1, 80, true}, {Step::Write, "k", 2, 2, false}}},
        {"an empty text with endLine pays it once",
         {{Step::WriteLine, "", 2, 1, false}}},
        {"a text with endLine: owed break, then the text, then its own",
         {{Step::WriteLine, "ab", 3, 1, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        surface.selectMode();
        surface.locate(1, 70);
        // Eleven glyphs from column 70 fill columns 70 to 80, which puts every case in the owed
        // state before its first step.
        surface.writeText(fill, false);
        expectCursor(1, 80, true);
        for (const auto& step : c.steps) {
            if (step.kind == Step::Locate) {
                surface.locate(step.row, step.column);
                expectCursor(step.row, step.column, false);
            } else {
                surface.writeText(step.text, step.kind == Step::WriteLine);
                expectCursor(step.row, step.column, step.pending);
            }
        }
    }
    EXPECT_FALSE(errors.isPending());
}

// The cursor reads column 80 both before and after the last glyph is written, so only the pixels
// show that Z goes to the next row and does not overwrite the 80th letter.
TEST_F(TextTest, OwedLineBreakThenTextLandsOnColumnOne) {
    surface.writeText(letters(80), false);
    surface.writeText("Z", false);
    EXPECT_TRUE(cellShows(surface, 1, 80, letters(80).back()));
    EXPECT_TRUE(cellShows(surface, 2, 1, 'Z'));
}

// ---------------------------------------------------------------- scrolling

// Every text row gets its own colour, and a mark that shows a shift by a
// single pixel row.
void paintRows(DisplaySurface& surface) {
    for (int row = 0; row < 30; ++row) {
        // The colours repeat after 15 rows, so rows 0 and 15 are both colour 1. The vertical line
        // at x = row tells such rows apart, and the single pixel at x 600 gives away a shift that
        // is off by less than a text row.
        surface.fillBox(0, 16 * row, 639, 16 * row + 15, row % 15 + 1);
        surface.drawLine(row, 16 * row, row, 16 * row + 15, 0);
        surface.setPixel(600, 16 * row + 3, 0);
    }
}

TEST_F(TextTest, LineBreakOnTheLastViewRowScrollsTheViewOnly) {
    paintRows(surface);
    const auto before = plane();
    surface.locate(29, 5);
    surface.writeText("", true);
    expectCursor(29, 1);

    // With the view on rows 1 to 29, pixel rows 16 to 463 move up by 16 and the freed row 29,
    // pixel rows 448 to 463, becomes background. Row 30 lies outside the view and keeps its
    // pixels.
    auto expected = before;
    std::copy(before.begin() + 16 * kW, before.begin() + 464 * kW, expected.begin());
    std::fill(expected.begin() + 448 * kW, expected.begin() + 464 * kW, std::uint8_t{0});
    EXPECT_TRUE(sameIndexPlane(expected, plane()));
}

TEST_F(TextTest, ScrollingWithinASmallerView) {
    paintRows(surface);
    const auto before = plane();
    surface.setTextView(5, 7);
    // Setting the view puts the cursor at its top, so the breaks go from row 5 to 6, then to 7,
    // and the third finds no row left in the view.
    surface.writeText("\n\n\n", false);  // the third break scrolls
    expectCursor(7, 1);

    // Rows 6 and 7 move up to 5 and 6, and row 7 is blanked. Rows above 5 and below 7 must stay as
    // painted, which is why the expected plane starts as a copy of the old one.
    auto expected = before;
    std::copy(before.begin() + 5 * 16 * kW, before.begin() + 7 * 16 * kW, expected.begin() + 4 * 16 * kW);
    std::fill(expected.begin() + 6 * 16 * kW, expected.begin() + 7 * 16 * kW, std::uint8_t{0});
    EXPECT_TRUE(sameIndexPlane(expected, plane()));
}

TEST_F(TextTest, ViewOfRowThirtyOnly) {
    paintRows(surface);
    const auto before = plane();
    surface.setTextView(30, 30);
    surface.writeText("", true);
    expectCursor(30, 1);

    // A view of one row has nothing to move up, so the scroll only blanks row 30.
    auto expected = before;
    std::fill(expected.begin() + 464 * kW, expected.end(), std::uint8_t{0});
    EXPECT_TRUE(sameIndexPlane(expected, plane()));
}

TEST_F(TextTest, RowThirtyNeverScrollsAndABreakLeavesIt) {
    surface.locate(30, 1);
    surface.writeText("S", true);
    expectCursor(29, 1);  // the view scrolled; the cursor went to its bottom row
    EXPECT_TRUE(cellShows(surface, 30, 1, 'S'));
}

// The first 80 letters fill row 29. Letter 81 needs a new row, so the view scrolls, the first 80
// move to row 28, and the remaining 20 take columns 1 to 20 of row 29.
TEST_F(TextTest, LongTextScrollsPastTheBottom) {
    surface.locate(29, 1);
    surface.writeText(letters(100), false);
    expectCursor(29, 21);
    EXPECT_TRUE(cellShows(surface, 28, 1, 'A'));
    EXPECT_TRUE(cellShows(surface, 29, 1, letters(100)[80]));
    EXPECT_TRUE(cellShows(surface, 29, 21, ' '));
}

// ---------------------------------------------------------------- control codes

TEST_F(TextTest, TabWritesBlanksToTheNextStop) {
    // Tab stops lie 8 columns apart at 1, 9, 17 and so on, and a tab paints blanks up to the next
    // one: from column 12 it erases 12 to 16 and stops at 17. From column 80 it erases one cell
    // and owes a break. An endLine then pays that same break, so the cursor drops one row, not
    // two.
    struct Case {
        int column;
        std::string text;
        bool endLine;
        int row, columnAfter;
        bool pending;
        int blanks;  // cells from the start column erased
    };
    const Case cases[] = {
        {1, "\t", false, 1, 9, false, 8},  {8, "\t", false, 1, 9, false, 1},  {9, "\t", false, 1, 17, false, 8},
        {12, "\t", false, 1, 17, false, 5}, {80, "\t", false, 1, 80, true, 1}, {80, "\t", true, 2, 1, false, 1},
        {79, "\tA", false, 2, 2, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tab at column " << c.column);
        surface.selectMode();
        // The row of Z makes erased cells distinguishable from untouched ones. Filling it to
        // column 80 leaves a break owed, which the locate that follows cancels.
        surface.writeText(std::string(80, 'Z'), false);
        surface.locate(1, c.column);
        surface.writeText(c.text, c.endLine);
        expectCursor(c.row, c.columnAfter, c.pending);
        for (int i = 0; i < c.blanks; ++i) EXPECT_TRUE(cellShows(surface, 1, c.column + i, ' '));
        // A tab that reaches column 80 has no cell to its right to check.
        if (c.column + c.blanks <= 80) {
            EXPECT_TRUE(cellShows(surface, 1, c.column + c.blanks, 'Z'));
        }
    }
}

TEST_F(TextTest, CursorControlCodes) {
    struct Case {
        char code;
        int top, bottom, row, column;
        int rowAfter, columnAfter;
        const char* why;
    };
    // The cases cover the edges of the view and row 30, which lies outside a view of 1 to 29. Out
    // there, codes 28 and 29 still move along the row, while 30 and 31 leave the cursor where it
    // is.
    const Case cases[] = {
        {'\n', 1, 29, 5, 10, 6, 1, "10 breaks the line"},
        {'\r', 1, 29, 5, 10, 6, 1, "13 breaks the line"},
        {'\v', 3, 20, 5, 10, 3, 1, "11 goes home to the view top"},
        {28, 1, 29, 5, 10, 5, 11, "28 right"},
        {28, 1, 29, 5, 80, 6, 1, "28 past column 80 to the next row"},
        {28, 1, 29, 29, 80, 29, 80, "28 at the last cell of the view stays"},
        {28, 1, 29, 29, 79, 29, 80, "28 on the last row before column 80"},
        {28, 1, 29, 30, 5, 30, 6, "28 on row 30"},
        {29, 1, 29, 5, 10, 5, 9, "29 left"},
        {29, 1, 29, 5, 1, 4, 80, "29 from column 1 to the row above"},
        {29, 1, 29, 1, 1, 1, 1, "29 at the view's first cell stays"},
        {29, 3, 20, 3, 1, 3, 1, "29 at the first cell of a smaller view stays"},
        {29, 1, 29, 30, 1, 30, 1, "29 at column 1 of row 30 stays"},
        {29, 1, 29, 30, 7, 30, 6, "29 on row 30"},
        {30, 1, 29, 5, 10, 4, 10, "30 up"},
        {30, 1, 29, 1, 10, 1, 10, "30 at the view top stays"},
        {30, 1, 29, 30, 10, 30, 10, "30 on row 30 stays"},
        {31, 1, 29, 5, 10, 6, 10, "31 down"},
        {31, 1, 29, 29, 10, 29, 10, "31 at the view bottom stays"},
        {31, 1, 29, 30, 10, 30, 10, "31 on row 30 stays"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        surface.selectMode();
        // The view has to be set before locate, since setting it moves the cursor to the view's
        // top.
        surface.setTextView(c.top, c.bottom);
        surface.locate(c.row, c.column);
        const auto before = plane();
        surface.writeText(std::string(1, c.code), false);
        EXPECT_FALSE(errors.isPending());
        EXPECT_EQ(surface.cursorRow(), c.rowAfter);
        EXPECT_EQ(surface.cursorColumn(), c.columnAfter);
        EXPECT_TRUE(sameIndexPlane(before, plane())) << "nothing is drawn";
    }
}

// The form feed blanks the whole surface, not just view rows 4 to 9, but sends the cursor to the
// view's top. K therefore lands at row 4, column 1, which is pixel rows 48 to 63 and x 0 to 7, the
// block zeroed below before the comparison.
TEST_F(TextTest, FormFeedClearsLikeClear) {
    surface.setTextView(4, 9);
    surface.fillBox(0, 0, 639, 479, 6);
    surface.locate(6, 20);
    surface.writeText("\fK", false);
    std::vector<std::uint8_t> expected(kW * kH, 0);
    std::vector<std::uint8_t> actual = plane();
    EXPECT_TRUE(cellShows(surface, 4, 1, 'K'));
    // Apart from the K, the whole surface is background.
    for (int y = 48; y < 64; ++y)
        for (int x = 0; x < 8; ++x) actual[static_cast<std::size_t>(y * kW + x)] = 0;
    EXPECT_TRUE(sameIndexPlane(expected, actual));
    expectCursor(4, 2);
}

TEST_F(TextTest, ClearKeepsPaletteColoursAndView) {
    surface.setPaletteEntry(2, 0x3F);
    surface.setForeground(9);
    surface.setTextView(3, 8);
    surface.locate(5, 5);
    surface.fillBox(0, 0, 10, 10, 2);
    surface.clear();
    EXPECT_TRUE(sameIndexPlane(std::vector<std::uint8_t>(kW * kH, 0), plane()));
    EXPECT_EQ(surface.paletteEntry(2), (std::array<std::uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(surface.foreground(), 9);
    EXPECT_EQ(surface.viewTop(), 3);
    EXPECT_EQ(surface.viewBottom(), 8);
    expectCursor(3, 1);
}

// ---------------------------------------------------------------- the bell

TEST_F(TextTest, BellPausesTheCallerAndDrawsNothing) {
    surface.locate(4, 4);
    surface.writeText("\a", false);
    EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{250}));
    expectCursor(4, 4);
    EXPECT_TRUE(sameIndexPlane(std::vector<std::uint8_t>(kW * kH, 0), plane()));

    // In this literal \a is a complete escape, so the b after it is a glyph of its own. The text
    // is two glyphs and two bells: two pauses, and a cursor moved by two columns.
    clock.sleeps.clear();
    surface.writeText("a\ab\a", false);
    EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{250, 250}));
    EXPECT_TRUE(cellShows(surface, 4, 4, 'a'));
    EXPECT_TRUE(cellShows(surface, 4, 5, 'b'));
    expectCursor(4, 6);
}

TEST_F(TextTest, BellLeavesTheSurfaceFreeForThePresentation) {
    // During the pause another thread must be able to take a snapshot.
    bool presented = false;
    // The snapshot is taken on another thread while writeText is still inside its pause, so it can
    // finish only if the surface is not held during the sleep. The future from std::async waits
    // for its task when destroyed, so the thread does not outlive this callback.
    clock.onSleep = [&] {
        auto done = std::async(std::launch::async, [&] {
            std::vector<std::uint8_t> rgb;
            surface.snapshot(rgb);
        });
        presented = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    };
    surface.writeText("x\a", false);
    EXPECT_TRUE(presented);
}

}  // namespace
}  // namespace kestrel
