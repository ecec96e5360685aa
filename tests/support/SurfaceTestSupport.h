// Helpers for tests that draw on a DisplaySurface: a clock that records
// sleeps instead of sleeping, a fixture holding a surface, probes of text
// cells and whole-frame comparison of index planes. Golden images of
// snapshots: GoldenImage.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ErrorState.h"
#include "display/DisplaySurface.h"
#include "platform/Platform.h"

namespace kestrel::testing {

// Virtual time: sleepMs advances nowMs at once and is recorded.
class FakeClock : public platform::Clock {
public:
    std::int64_t nowMs() override { return now; }
    void sleepMs(std::uint32_t ms) override {
        sleeps.push_back(ms);
        now += ms;
        if (onSleep) onSleep();
    }

    std::int64_t now = 0;
    std::vector<std::uint32_t> sleeps;
    std::function<void()> onSleep;  // runs inside each sleep
};

// A surface in its mode, on a fake clock, for one test.
class SurfaceFixture : public ::testing::Test {
protected:
    void SetUp() override { surface.selectMode(); }

    // The surface's 640x480 index plane.
    std::vector<std::uint8_t> plane() const {
        std::vector<std::uint8_t> p;
        surface.copyIndexPlane(p);
        return p;
    }

    ErrorState errors;
    FakeClock clock;
    DisplaySurface surface{errors, clock};
};

// The fixture of the surface's own tests: the plane, and which pixels are set.
class SurfaceTest : public SurfaceFixture {
protected:
    static std::vector<std::uint8_t> blankPlane() { return std::vector<std::uint8_t>(DisplaySurface::kWidth * DisplaySurface::kHeight, 0); }
    static void put(std::vector<std::uint8_t>& p, int x, int y, std::uint8_t c) {
        p[static_cast<std::size_t>(y * DisplaySurface::kWidth + x)] = c;
    }
    std::set<std::pair<int, int>> setPixels() const {
        std::set<std::pair<int, int>> points;
        const auto p = plane();
        for (int y = 0; y < DisplaySurface::kHeight; ++y)
            for (int x = 0; x < DisplaySurface::kWidth; ++x)
                if (p[static_cast<std::size_t>(y * DisplaySurface::kWidth + x)] != 0) points.insert({x, y});
        return points;
    }
};

// The fixture of the text tests: the cursor, and texts whose glyphs differ.
class TextTest : public SurfaceFixture {
protected:
    void expectCursor(int row, int column, bool pending = false) {
        EXPECT_EQ(surface.cursorRow(), row);
        EXPECT_EQ(surface.cursorColumn(), column);
        EXPECT_EQ(surface.lineBreakPending(), pending);
    }
    // Distinct letters, so a shifted glyph shows.
    static std::string letters(std::size_t count) {
        std::string s;
        for (std::size_t i = 0; i < count; ++i) s.push_back(static_cast<char>('A' + i % 26));
        return s;
    }
};

// Expected index plane of a text cell: glyph `code` of the font in
// `foreground` on `background`.
std::vector<std::uint8_t> expectedCell(std::uint8_t code, std::uint8_t foreground, std::uint8_t background);

// The 8x16 indices of text cell (row, column), rows from 1.
std::vector<std::uint8_t> cellIndices(const DisplaySurface& surface, int row, int column);

// Success when the cell shows exactly the glyph in those colours; else
// names the first differing pixel.
::testing::AssertionResult cellShows(const DisplaySurface& surface, int row, int column, std::uint8_t code,
                                     std::uint8_t foreground = 15, std::uint8_t background = 0);

// Compares two 640x480 index planes; a failure names the first differing
// x,y with both values and how many pixels differ.
::testing::AssertionResult sameIndexPlane(const std::vector<std::uint8_t>& expected,
                                          const std::vector<std::uint8_t>& actual);

}  // namespace kestrel::testing
