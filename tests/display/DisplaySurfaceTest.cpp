// Mode, cursor checks and the drawing operations of DisplaySurface.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/DisplaySurface.h"
#include "tests/support/SurfaceTestSupport.h"

namespace kestrel {
namespace {

using testing::SurfaceTest;

using testing::FakeClock;
using testing::sameIndexPlane;
using Rgb = std::array<std::uint8_t, 3>;
using Point = std::pair<int, int>;

// The surface's size as exclusive bounds for the expected pictures. kW also serves as the row
// stride when a pixel is looked up in a snapshot.
constexpr int kW = DisplaySurface::kWidth;
constexpr int kH = DisplaySurface::kHeight;

// ---------------------------------------------------------------- mode and palette

TEST(DisplaySurfaceMode, NotSelectedUntilSelectMode) {
    // Built here and not taken from the fixture, because the test needs a surface on which
    // selectMode has not run yet.
    ErrorState errors;
    FakeClock clock;
    DisplaySurface surface(errors, clock);
    EXPECT_FALSE(surface.modeSelected());
    surface.selectMode();
    EXPECT_TRUE(surface.modeSelected());
}

// Plane, palette entry 3, foreground and view are all moved off their standard values first, so
// that selectMode has to put them back. Setting the view to 5..10 also moves the cursor to row 5,
// which is why the check for row 1 means something.
TEST_F(SurfaceTest, SelectModeGivesTheStandardState) {
    surface.fillBox(0, 0, 639, 479, 9);
    surface.setPaletteEntry(3, 0x3F3F3F);
    surface.setForeground(4);
    surface.setTextView(5, 10);
    surface.selectMode();

    // The eight-bit form of six-bit components 0, 21, 42 and 63 under 4c + c/16: 21 gives 84 + 1 =
    // 85, 42 gives 168 + 2 = 170, 63 gives 252 + 3 = 255. Entry 6 breaks the pattern of its
    // neighbours with green 85 in place of 170.
    const Rgb standard[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                              {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                              {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                              {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(surface.paletteEntry(i), standard[i]);
    }
    EXPECT_TRUE(sameIndexPlane(blankPlane(), plane()));
    EXPECT_EQ(surface.foreground(), 15);
    EXPECT_EQ(surface.cursorRow(), 1);
    EXPECT_EQ(surface.cursorColumn(), 1);
    EXPECT_EQ(surface.viewTop(), 1);
    EXPECT_EQ(surface.viewBottom(), 29);
    EXPECT_FALSE(surface.lineBreakPending());
}

// ---------------------------------------------------------------- colours and cursor

TEST_F(SurfaceTest, ForegroundOutsideZeroToFifteenIsRefused) {
    // Each case gets its own ErrorState and surface, because a refusal leaves error 5 pending and
    // a pending error makes later calls do nothing. The foreground is set to 7 beforehand so that
    // a refused call can be told from one that falls back to the standard 15.
    const struct {
        std::int32_t index;
        bool refused;
    } cases[] = {{0, false}, {15, false}, {-1, true}, {16, true}, {INT_MAX, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ErrorState localErrors;
        DisplaySurface local(localErrors, clock);
        local.selectMode();
        local.setForeground(7);
        local.setForeground(c.index);
        EXPECT_EQ(localErrors.pendingError(), c.refused ? 5u : 0u);
        EXPECT_EQ(local.foreground(), c.refused ? 7 : c.index);
    }
}

// A position is accepted when the column is 1 to 80 and the row lies in the text view or is row
// 30. With the view at 5..10, rows 4 and 11 are refused while row 30 is still reachable. A refusal
// raises error 5 and must leave the cursor where it was.
TEST_F(SurfaceTest, LocateChecksRowColumnAndView) {
    struct Case {
        int viewTop, viewBottom, row, column;
        bool refused;
        const char* why;
    };
    const Case cases[] = {
        {1, 29, 30, 1, false, "row 30 outside the default view is allowed"},
        {1, 29, 29, 80, false, "last cell of the view"},
        {1, 29, 0, 1, true, "row 0"},
        {1, 29, 31, 1, true, "row 31"},
        {1, 29, 1, 0, true, "column 0"},
        {1, 29, 1, 81, true, "column 81"},
        {5, 10, 4, 1, true, "row above the view"},
        {5, 10, 11, 1, true, "row below the view"},
        {5, 10, 30, 1, false, "row 30 outside any view"},
        {5, 10, 7, 3, false, "inside the view"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ErrorState localErrors;
        DisplaySurface local(localErrors, clock);
        local.selectMode();
        local.setTextView(c.viewTop, c.viewBottom);
        local.writeText("x", false);  // the cursor somewhere else than a row start
        // With view 5..10 the cursor stands at row 5, column 2 here, since setting the view homes
        // it and one character was written. No refused case asks for such a place, so a cursor
        // moved by mistake would show.
        const int row = local.cursorRow(), column = local.cursorColumn();
        local.locate(c.row, c.column);
        if (c.refused) {
            EXPECT_EQ(localErrors.pendingError(), 5u);
            EXPECT_EQ(local.cursorRow(), row);
            EXPECT_EQ(local.cursorColumn(), column);
        } else {
            EXPECT_FALSE(localErrors.isPending());
            EXPECT_EQ(local.cursorRow(), c.row);
            EXPECT_EQ(local.cursorColumn(), c.column);
        }
    }
}

// A view is valid when 1 <= top <= bottom <= 30, so a single row such as 12..12 is allowed. An
// accepted view homes the cursor to its top row and drops an owed line break. A refused one keeps
// the old bounds and the owed break as well.
TEST_F(SurfaceTest, TextViewBounds) {
    const struct {
        int top, bottom;
        bool refused;
    } cases[] = {{1, 30, false}, {30, 30, false}, {12, 12, false}, {0, 5, true}, {5, 4, true}, {1, 31, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.top << ".." << c.bottom);
        ErrorState localErrors;
        DisplaySurface local(localErrors, clock);
        local.selectMode();
        // Eighty characters fill the row exactly. Without the owed break, the lineBreakPending
        // checks below could not tell an accepted view from a refused one.
        local.writeText(std::string(80, 'x'), false);  // leaves a line break owed
        local.setTextView(c.top, c.bottom);
        if (c.refused) {
            EXPECT_EQ(localErrors.pendingError(), 5u);
            EXPECT_EQ(local.viewTop(), 1);
            EXPECT_EQ(local.viewBottom(), 29);
            EXPECT_TRUE(local.lineBreakPending());
        } else {
            EXPECT_FALSE(localErrors.isPending());
            EXPECT_EQ(local.viewTop(), c.top);
            EXPECT_EQ(local.viewBottom(), c.bottom);
            EXPECT_EQ(local.cursorRow(), c.top);
            EXPECT_EQ(local.cursorColumn(), 1);
            EXPECT_FALSE(local.lineBreakPending());
        }
    }
}

// ---------------------------------------------------------------- lines and boxes

TEST_F(SurfaceTest, LinesStepTheLongerSpanAndRoundHalvesAwayFromZero) {
    // The expected pixels are a set, so the direction of drawing does not matter, and both end
    // points belong to the line.
    struct Case {
        int x1, y1, x2, y2;
        std::set<Point> pixels;
        const char* why;
    };
    // The axis with the longer span advances by one pixel and the other coordinate is rounded. For
    // (0,0) to (1,4), y steps and x runs 0, 0.25, 0.5, 0.75, 1, which rounds to 0, 0, 1, 1, 1. For
    // (0,-1) to (2,0), y runs -1, -0.5, 0; the middle value becomes -1, so (2,0) is the one pixel
    // left on the surface.
    const Case cases[] = {
        {3, 7, 6, 7, {{3, 7}, {4, 7}, {5, 7}, {6, 7}}, "horizontal, both ends"},
        {6, 7, 3, 7, {{3, 7}, {4, 7}, {5, 7}, {6, 7}}, "horizontal, reversed"},
        {2, 9, 2, 6, {{2, 6}, {2, 7}, {2, 8}, {2, 9}}, "vertical, upwards"},
        {5, 5, 5, 5, {{5, 5}}, "a single point"},
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}, "x steps, 0.5 and 1.5 round up"},
        {0, 0, 1, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}, "y steps, 0.25 down, 0.5 up"},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, "diagonal"},
        {0, -1, 2, 0, {{2, 0}}, "-0.5 rounds away from zero to -1, off the surface"},
        {0, 1, 2, 2, {{0, 1}, {1, 2}, {2, 2}}, "1.5 rounds to 2"},
        {638, 478, 642, 482, {{638, 478}, {639, 479}}, "clipped at the far corner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Blanks the plane again, so that setPixels reports this case's line and not those before
        // it.
        surface.selectMode();
        surface.drawLine(c.x1, c.y1, c.x2, c.y2, 3);
        EXPECT_EQ(setPixels(), c.pixels);
    }
    // Lines that leave the surface are clipped silently, so even the far corner case must raise no
    // error.
    EXPECT_FALSE(errors.isPending());
}

// The x span is INT_MAX - INT_MIN = 4294967295, which does not fit in a 32-bit int, so the line
// needs wider arithmetic. Stepping through every point of it would also take over four billion
// steps to draw one row of pixels.
TEST_F(SurfaceTest, LineFarOffTheSurfaceIsClippedNotWalked) {
    surface.drawLine(INT_MIN, 5, INT_MAX, 5, 3);
    auto expected = blankPlane();
    for (int x = 0; x < kW; ++x) put(expected, x, 5, 3);
    EXPECT_TRUE(sameIndexPlane(expected, plane()));

    surface.selectMode();
    surface.drawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 3);  // the diagonal through (0,0)
    // The diagonal leaves through the bottom edge at y = 479, long before x reaches the right
    // edge, hence kH as the limit.
    std::set<Point> diagonal;
    for (int i = 0; i < kH; ++i) diagonal.insert({i, i});
    EXPECT_EQ(setPixels(), diagonal);
}

// The whole plane is compared, so a pixel set inside the outline or beyond it fails as surely as a
// missing one. Both corners are included: the sides are 199 and 20 pixels long, which makes 2 *
// 199 + 2 * 18 = 434 pixels.
TEST_F(SurfaceTest, BoxOutlineSetsItsFourSidesOnly) {
    surface.drawBox(388, 333, 586, 352, 14);
    auto expected = blankPlane();
    for (int x = 388; x <= 586; ++x) {
        put(expected, x, 333, 14);
        put(expected, x, 352, 14);
    }
    for (int y = 333; y <= 352; ++y) {
        put(expected, 388, y, 14);
        put(expected, 586, y, 14);
    }
    EXPECT_TRUE(sameIndexPlane(expected, plane()));
}

TEST_F(SurfaceTest, FilledBoxTakesCornersInEitherOrder) {
    // One expected picture serves all four calls, since the corners may come in either order on
    // both axes. Both corners are filled, which gives 583 by 260 pixels.
    auto expected = blankPlane();
    for (int y = 41; y <= 300; ++y)
        for (int x = 30; x <= 612; ++x) put(expected, x, y, 7);

    const struct {
        int x1, y1, x2, y2;
    } corners[] = {{612, 41, 30, 300}, {30, 300, 612, 41}, {30, 41, 612, 300}, {612, 300, 30, 41}};
    for (const auto& c : corners) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        surface.selectMode();
        surface.fillBox(c.x1, c.y1, c.x2, c.y2, 7);
        EXPECT_TRUE(sameIndexPlane(expected, plane()));
    }
}

// Of the first box, columns 0 to 5 and rows 470 to 479 remain, 60 pixels. The second box is drawn
// without blanking in between, so the plane has to stay exactly as the first one left it.
TEST_F(SurfaceTest, FilledBoxIsClippedToTheSurface) {
    surface.fillBox(-10, 470, 5, 600, 2);
    auto expected = blankPlane();
    for (int y = 470; y < kH; ++y)
        for (int x = 0; x <= 5; ++x) put(expected, x, y, 2);
    EXPECT_TRUE(sameIndexPlane(expected, plane()));

    surface.fillBox(-50, -50, -1, 100, 2);  // wholly off the surface
    EXPECT_TRUE(sameIndexPlane(expected, plane()));
}

// ---------------------------------------------------------------- pixels and colours

TEST_F(SurfaceTest, SetPixelOnlyOnTheSurface) {
    // The first four points lie one step beyond the right, left, bottom and top edges, the last
    // four are the corners. Comparing the whole plane matters here: in a row-by-row layout an
    // unchecked (640,0) would land on (0,1), and (-1,5) on (639,4).
    const struct {
        int x, y;
        bool drawn;
    } cases[] = {{640, 0, false}, {-1, 5, false}, {0, 480, false}, {0, -1, false},
                 {0, 0, true},    {639, 479, true}, {639, 0, true}, {0, 479, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        surface.selectMode();
        surface.setPixel(c.x, c.y, 9);
        auto expected = blankPlane();
        if (c.drawn) put(expected, c.x, c.y, 9);
        EXPECT_TRUE(sameIndexPlane(expected, plane()));
    }
    EXPECT_FALSE(errors.isPending());
}

// A colour is masked, not refused, unlike the argument of setForeground: 18 = 16 + 2 stores 2, and
// -1 has all its low bits set and stores 15.
TEST_F(SurfaceTest, ColourArgumentsStoreTheirLowFourBits) {
    const struct {
        int colour;
        std::uint8_t stored;
    } cases[] = {{15, 15}, {16, 0}, {18, 2}, {-1, 15}, {-16, 0}, {255, 15}};
    // The arguments are chosen so that each operation touches (4,4): the line and the boxes shrink
    // to that one point, and the circle of radius 1 around (3,4) has it as its rightmost pixel.
    const std::vector<std::pair<const char*, std::function<void(int)>>> operations = {
        {"setPixel", [&](int c) { surface.setPixel(4, 4, c); }},
        {"drawLine", [&](int c) { surface.drawLine(4, 4, 4, 4, c); }},
        {"drawBox", [&](int c) { surface.drawBox(4, 4, 4, 4, c); }},
        {"fillBox", [&](int c) { surface.fillBox(4, 4, 4, 4, c); }},
        {"drawCircle", [&](int c) { surface.drawCircle(3, 4, 1, c); }},
    };
    for (const auto& [name, draw] : operations) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << name << " colour " << c.colour);
            // Index 5 is none of the expected results, so an operation that draws nothing fails,
            // also in the cases that store 0.
            surface.setPixel(4, 4, 5);
            draw(c.colour);
            EXPECT_EQ(surface.pixel(4, 4), c.stored);
        }
    }
    EXPECT_FALSE(errors.isPending());
}

// ---------------------------------------------------------------- circles

std::set<Point> offsets(int radius) {
    // The outlines written out by hand as offsets from the centre, independent of the drawing code
    // they are compared with. Radii 1 to 3 are known; another radius gives an empty set.
    std::set<Point> result;
    // Inserts every pairing of the given xs and ys, so {-1, 1} with {-2, 2} yields four mirrored
    // pixels at once.
    auto add = [&](std::initializer_list<int> xs, std::initializer_list<int> ys) {
        for (int x : xs)
            for (int y : ys) result.insert({x, y});
    };
    if (radius == 1) {
        add({-1, 1}, {0});
        add({0}, {-1, 1});
    } else if (radius == 2) {
        // Twelve pixels: the four sides are three pixels long each and the corners (±2, ±2) stay
        // out. Those corners belong to the outline of radius 3, so the two outlines do not
        // overlap.
        add({0}, {-2, 2});
        add({-1, 1}, {-2, 2});
        add({-2, 2}, {0});
        add({-2, 2}, {-1, 1});
    } else if (radius == 3) {
        add({0}, {-3, 3});
        add({-1, 1}, {-3, 3});
        add({-2, 2}, {-2, 2});
        add({-3, 3}, {0});
        add({-3, 3}, {-1, 1});
    }
    return result;
}

// Moves the offsets to a centre and by default drops what falls outside the surface, which is the
// clipping drawCircle is expected to do.
std::set<Point> around(const std::set<Point>& offsetSet, int cx, int cy, bool onSurfaceOnly = true) {
    std::set<Point> result;
    for (auto [dx, dy] : offsetSet) {
        const int x = cx + dx, y = cy + dy;
        if (!onSurfaceOnly || (x >= 0 && x < kW && y >= 0 && y < kH)) result.insert({x, y});
    }
    return result;
}

TEST_F(SurfaceTest, CircleOutlinesOfTheRadiiInUse) {
    const struct {
        int radius;
        std::size_t count;
    } cases[] = {{1, 4}, {2, 12}, {3, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        surface.selectMode();
        surface.drawCircle(100, 200, c.radius, 12);
        const auto expected = around(offsets(c.radius), 100, 200);
        // Checks the hand-written table, not the drawing: a pixel forgotten or listed twice in
        // offsets would show up here.
        EXPECT_EQ(expected.size(), c.count);
        EXPECT_EQ(setPixels(), expected);
        EXPECT_EQ(surface.pixel(100, 200), 0) << "the centre is never set";
    }
}

TEST_F(SurfaceTest, ThreeOutlinesMakeTheThirtyTwoPixelDot) {
    // 4 + 12 + 16 = 32. Since setPixels returns a set, a pixel shared by two outlines would be
    // counted once and bring the size below 32.
    for (int r : {3, 2, 1}) surface.drawCircle(50, 60, r, 13);
    const auto drawn = setPixels();
    EXPECT_EQ(drawn.size(), 32u) << "the three outlines do not overlap";
    std::set<Point> all;
    for (int r : {1, 2, 3}) all.merge(around(offsets(r), 50, 60));
    EXPECT_EQ(drawn, all);
    // Inside the dot only the centre and its diagonal neighbours stay unset.
    std::set<Point> unset;
    // The square from -2 to 2 has 25 places. The outlines of radius 1, 2 and 3 cover 4, 12 and 4
    // of them, which leaves the five listed below.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (!drawn.count({50 + dx, 60 + dy})) unset.insert({dx, dy});
    EXPECT_EQ(unset, (std::set<Point>{{0, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}));
}

// The batch's dot and its single pixels draw what setPixel and the three
// circles draw, pixel marks included, over a plane that is not blank (the
// dot's window writes back the bytes around it).
TEST(PixelBatch, DotsAndPixelsAreWhatSetPixelAndCirclesDraw) {
    struct Case {
        int x, y;
        const char* why;
    };
    // A dot reaches three pixels to each side of its centre, so at x = 3 it covers columns 0 to 6
    // and at x = 636 columns 633 to 639. At x = 637 it would need column 640 and has to be
    // clipped.
    const Case cases[] = {
        {320, 240, "in the middle"},
        {3, 3, "the first place wholly on the surface"},
        {636, 476, "the last place wholly on the surface: the window ends at the row's end"},
        {635, 100, "the window still from x - 3"},
        {637, 100, "past it: pixel by pixel, clipped"},
        {2, 479, "clipped at the bottom left"},
        {700, -10, "off the surface"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ErrorState errorsA, errorsB;
        testing::FakeClock clock;
        DisplaySurface batchDrawn{errorsA, clock}, plainDrawn{errorsB, clock};
        // Both surfaces go through the same calls in the same order, so that any difference in
        // plane or changes at the end comes from the way the dot and pixels were drawn.
        for (DisplaySurface* s : {&batchDrawn, &plainDrawn}) {
            s->selectMode();
            s->fillBox(c.x - 10, c.y - 10, c.x + 10, c.y + 10, 5);  // something to write back
            s->startTracking();
        }
        {
            // The inner block ends the life of both objects before the plane is read. Direct is
            // made from the batch and declared after it, so it is destroyed first.
            DisplaySurface::PixelBatch batch(batchDrawn);
            batch.dot(c.x, c.y, 12);
            DisplaySurface::PixelBatch::Direct direct(batch);
            direct.setPixel(c.x + 5, c.y, 9);
            direct.setPixel(c.x - 5, c.y + 1, 9);
        }
        // The circles leave the centre unset, so the plain version of a dot needs this extra
        // pixel.
        plainDrawn.setPixel(c.x, c.y, 12);
        for (int r : {3, 2, 1}) plainDrawn.drawCircle(c.x, c.y, r, 12);
        plainDrawn.setPixel(c.x + 5, c.y, 9);
        plainDrawn.setPixel(c.x - 5, c.y + 1, 9);
        std::vector<std::uint8_t> a, b;
        batchDrawn.copyIndexPlane(a);
        plainDrawn.copyIndexPlane(b);
        EXPECT_TRUE(sameIndexPlane(b, a));
        // Equal pictures are not enough: the batch must also report the same changes as the plain
        // calls.
        EXPECT_TRUE(batchDrawn.changes() == plainDrawn.changes());
    }
}

TEST_F(SurfaceTest, CircleIsClippedAtTheEdges) {
    surface.drawCircle(2, 100, 3, 4);
    // Of the 16 pixels, the three with dx = -3 would fall on column -1, which leaves 13.
    EXPECT_EQ(setPixels().size(), 13u);
    EXPECT_EQ(setPixels(), around(offsets(3), 2, 100));

    surface.selectMode();
    // With the centre in the far corner, only offsets with dx <= 0 and dy <= 0 remain: (0,-3),
    // (-1,-3), (-2,-2), (-3,-1) and (-3,0).
    surface.drawCircle(639, 479, 3, 4);  // only one quarter fits
    EXPECT_EQ(setPixels(), around(offsets(3), 639, 479));
    EXPECT_FALSE(errors.isPending());
}

// No exact pixel list is given for this size. The test asks for properties instead: mirror images
// across both axes, a distance from the centre between 49 and 51, and no gap from column to
// column.
TEST_F(SurfaceTest, LargerCircleIsClosedAndSymmetric) {
    surface.drawCircle(320, 240, 50, 1);
    const auto drawn = setPixels();
    for (auto [x, y] : drawn) {
        const int dx = x - 320, dy = y - 240;
        ASSERT_TRUE(drawn.count({320 - dx, 240 + dy}) && drawn.count({320 + dx, 240 - dy})) << x << "," << y;
        const int squared = dx * dx + dy * dy;
        EXPECT_TRUE(squared >= 49 * 49 && squared <= 51 * 51) << x << "," << y;
    }
    // Every column within the radius is crossed above and below.
    for (int dx = -50; dx <= 50; ++dx) {
        bool above = false;
        // Looking above the centre is enough, because the mirror check has already shown that each
        // pixel there has a partner below. Rows beyond -51 need no search, as the distance check
        // rules them out.
        for (int dy = -51; dy < 0; ++dy) above = above || drawn.count({320 + dx, 240 + dy});
        EXPECT_TRUE(above) << "gap at dx " << dx;
    }
}

// Radius 0 does not mean a single pixel, and a negative radius is not an error: both calls leave
// the plane blank.
TEST_F(SurfaceTest, CircleWithoutPositiveRadiusDrawsNothing) {
    for (int r : {0, -3}) surface.drawCircle(100, 100, r, 5);
    EXPECT_TRUE(setPixels().empty());
    EXPECT_FALSE(errors.isPending());
}

// ---------------------------------------------------------------- pending error

TEST_F(SurfaceTest, NothingChangesWhileAnErrorIsPending) {
    // Gives the surface a state that can be lost: with text, a filled box and the cursor at column
    // 3, a selectMode or clear that went through would be noticed.
    surface.writeText("AB", false);
    surface.fillBox(100, 100, 120, 120, 6);
    const auto planeBefore = plane();
    const Rgb entryBefore = surface.paletteEntry(0);

    // A number other than 5, the one refusals raise, so that an operation replacing the pending
    // error can be told apart.
    errors.raiseError(62);
    // Two of the calls have arguments that would be refused anyway. They must not overwrite 62
    // with 5, so the pending error has to be looked at before the arguments count.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"selectMode", [&] { surface.selectMode(); }},
        {"clear", [&] { surface.clear(); }},
        {"setPaletteEntry", [&] { surface.setPaletteEntry(0, 0x3F3F3F); }},
        {"setPaletteEntry refused", [&] { surface.setPaletteEntry(99, 0); }},
        {"setForeground", [&] { surface.setForeground(3); }},
        {"locate", [&] { surface.locate(10, 10); }},
        {"locate refused", [&] { surface.locate(0, 0); }},
        {"setTextView", [&] { surface.setTextView(3, 4); }},
        {"writeText", [&] { surface.writeText("XYZ\a\n", true); }},
        {"writeTextLater", [&] { surface.writeTextLater("XYZ"); }},
        {"drawLine", [&] { surface.drawLine(0, 0, 639, 479, 2); }},
        {"drawBox", [&] { surface.drawBox(0, 0, 639, 479, 2); }},
        {"fillBox", [&] { surface.fillBox(0, 0, 639, 479, 2); }},
        {"setPixel", [&] { surface.setPixel(0, 0, 2); }},
        {"drawCircle", [&] { surface.drawCircle(200, 200, 3, 2); }},
    };
    // Nothing is reset between the operations; each one is held against the same state saved
    // before the error was raised.
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        operation();
        EXPECT_TRUE(sameIndexPlane(planeBefore, plane()));
        EXPECT_EQ(surface.paletteEntry(0), entryBefore);
        EXPECT_EQ(surface.foreground(), 15);
        EXPECT_EQ(surface.cursorRow(), 1);
        EXPECT_EQ(surface.cursorColumn(), 3);
        EXPECT_EQ(surface.viewTop(), 1);
        EXPECT_EQ(surface.viewBottom(), 29);
        EXPECT_EQ(errors.pendingError(), 62u);
    }
    // The text given to writeText contains a bell character, yet with an error pending nothing may
    // wait on the clock.
    EXPECT_TRUE(clock.sleeps.empty());

    std::vector<std::uint8_t> rgb;
    surface.snapshot(rgb);  // the presentation goes on
    // The offset is (row * width + column) * 3, and + 1 picks the green byte. Its value 85 shows
    // that the box is still drawn in index 6 and that snapshot works despite the pending error.
    EXPECT_EQ(rgb[(100 * kW + 100) * 3 + 1], 85);  // index 6 is 170, 85, 0
}

}  // namespace
}  // namespace kestrel
