// A text put off (writeTextLater): what it leaves, and when it lands.
// scrolling of the text view and the control codes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/DisplaySurface.h"
#include "tests/support/SurfaceTestSupport.h"

namespace kestrel {
namespace {

using testing::TextTest;

using testing::cellShows;
using testing::FakeClock;
using testing::sameIndexPlane;

constexpr int kW = DisplaySurface::kWidth;

// ---------------------------------------------------------------- a text put off

// What one script leaves on a surface: the picture and the cursor.
struct Left {
    std::vector<std::uint8_t> plane;
    std::int32_t row, column;
    bool lineBreakPending;
};

// A script writes its texts "later" through `write`, which is writeTextLater
// on one surface (writeText when it declines the text) and writeText on the
// other.
using Write = std::function<void(DisplaySurface&, std::string_view)>;

Left runScript(const std::function<void(DisplaySurface&, const Write&)>& script, bool later) {
    ErrorState errors;
    FakeClock clock;
    DisplaySurface surface(errors, clock);
    surface.selectMode();
    surface.fillBox(0, 330, 639, 370, 1);  // a band behind rows 21 to 24: every glyph changes pixels
    const Write write = [later](DisplaySurface& s, std::string_view text) {
        if (!later || !s.writeTextLater(text)) s.writeText(text, false);
    };
    script(surface, write);
    Left left{{}, surface.cursorRow(), surface.cursorColumn(), surface.lineBreakPending()};
    surface.copyIndexPlane(left.plane);
    EXPECT_FALSE(errors.isPending());
    return left;
}

// Whatever follows a text put off, the picture and the cursor are those of
// writing it at once. Each row names what comes after the text.
TEST(TextPutOff, LeavesWhatWritingAtOnceLeaves) {
    struct Case {
        const char* why;
        std::function<void(DisplaySurface&, const Write&)> script;
    };
    const auto field = [](DisplaySurface& s, const Write& write, std::string_view text) {
        s.locate(22, 50);
        write(s, text);
    };
    const Case cases[] = {
        {"nothing: reading the picture writes it", [&](DisplaySurface& s, const Write& w) { field(s, w, "  Q1ABC 1234 -5 dB    "); }},
        {"a pixel on the row, over one of its glyphs",
         [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1ABC 1234 -5 dB    ");
             s.setPixel(50 * 8 - 8 + 20, 21 * 16 + 8, 4);
         }},
        {"a pixel elsewhere", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1ABC 1234 -5 dB    ");
             s.setPixel(10, 10, 4);
         }},
        {"a circle crossing the row", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1ABC 1234 -5 dB    ");
             s.drawCircle(430, 21 * 16 - 1, 3, 2);
         }},
        {"a line through the row", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1ABC 1234 -5 dB    ");
             s.drawLine(400, 300, 500, 400, 12);
         }},
        {"a fill over part of it", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1ABC 1234 -5 dB    ");
             s.fillBox(420, 340, 460, 345, 5);
         }},
        {"a text on the row, left of it", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1ABC 1234 -5 dB    ");
             s.locate(22, 35);
             s.writeText("Latest spot:", false);
         }},
        {"a text over its start", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1ABC 1234 -5 dB    ");
             s.locate(22, 52);
             s.writeText("XY", false);
         }},
        {"a text on another row", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1ABC 1234 -5 dB    ");
             s.locate(26, 19);
             s.writeText("Q7GGG Q8HHH ", false);
         }},
        {"a text that scrolls the view", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1ABC 1234 -5 dB    ");
             s.locate(29, 1);
             s.writeText("end", true);
         }},
        {"a text that clears", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1ABC 1234 -5 dB    ");
             s.writeText("\x0c" "after", false);
         }},
        {"clear", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1ABC 1234 -5 dB    ");
             s.clear();
         }},
        {"a longer text put off over it", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1ABC 1234 -5 dB    ");
             field(s, w, "  Q1LONGCALL 12:34:56 10 dB");
         }},
        {"a shorter one: the longer one's end stays", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1LONGCALL 12:34:56 10 dB");
             field(s, w, "  Q7GGG 0915  1 dB    ");
         }},
        {"one in another colour over it", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1ABC 1234 -5 dB    ");
             s.setForeground(14);
             field(s, w, "  Q2BBB 1234 -5 dB    ");
         }},
        {"one on another row", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q1ABC 1234 -5 dB    ");
             s.locate(5, 1);
             w(s, "elsewhere");
         }},
        {"ending in column 80, then a text: the owed line break", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q7LONGCALLXYZW 12:34:56 -5 dB");
             s.writeText("next", false);
         }},
        {"a text with a cursor code: declined, written at once", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q7\x1cGG 1200  1 dB    ");
         }},
        {"a text past column 80: declined, written at once", [&](DisplaySurface& s, const Write& w) {
             field(s, w, "  Q7LONGERCALLXYZ 12:34:56 -5 dB");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Left atOnce = runScript(c.script, false);
        const Left later = runScript(c.script, true);
        EXPECT_TRUE(sameIndexPlane(atOnce.plane, later.plane));
        EXPECT_EQ(later.row, atOnce.row);
        EXPECT_EQ(later.column, atOnce.column);
        EXPECT_EQ(later.lineBreakPending, atOnce.lineBreakPending);
    }
}

// Only a run of glyphs is put off; any other text is declined untouched,
// for the caller to write as it must.
TEST_F(TextTest, WriteTextLaterDeclinesWhatIsNotARunOfGlyphs) {
    struct Case {
        std::string text;
        int column;
        bool owed;  // a line break owed first
        const char* why;
    };
    const Case cases[] = {
        {"Q7\x1cGG", 50, false, "a cursor code"},
        {"A\tB", 50, false, "a tab"},
        {"", 50, false, "nothing to write"},
        {std::string(32, 'x'), 50, false, "runs past column 80"},
        {"x", 80, true, "a line break owed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        surface.selectMode();
        surface.locate(22, c.column);
        if (c.owed) surface.writeText("y", false);
        const auto before = plane();
        const std::uint32_t version = surface.rowVersion(22);
        EXPECT_FALSE(surface.writeTextLater(c.text));
        EXPECT_TRUE(sameIndexPlane(before, plane()));
        EXPECT_EQ(surface.rowVersion(22), version);
        expectCursor(22, c.owed ? 80 : c.column, c.owed);
    }
}

TEST_F(TextTest, TextPutOffChangesTheRowVersionAtOnce) {
    const std::uint32_t before = surface.rowVersion(22);
    surface.locate(22, 50);
    surface.writeTextLater("  Q1ABC 1234 -5 dB");
    EXPECT_NE(surface.rowVersion(22), before);
    expectCursor(22, 68);
}

// settle() writes it, and only settle() may write it while an error is
// pending: the write was accepted before the error, and the report shows it.
TEST_F(TextTest, SettleWritesTheTextPutOffAlsoWithAnErrorPending) {
    surface.locate(22, 50);
    surface.writeTextLater("AB");
    errors.raiseError(62);
    surface.writeTextLater("CD");  // refused, as every write is now
    surface.settle();
    std::vector<std::uint8_t> rgb;
    surface.snapshot(rgb);  // writes nothing itself
    EXPECT_TRUE(cellShows(surface, 22, 50, 'A'));
    EXPECT_TRUE(cellShows(surface, 22, 51, 'B'));
    EXPECT_TRUE(cellShows(surface, 22, 52, ' '));
    EXPECT_EQ(rgb[((21 * 16 + 3) * kW + 49 * 8 + 3) * 3], 255) << "the snapshot shows the A's pixels";
    expectCursor(22, 52);
}

}  // namespace
}  // namespace kestrel
