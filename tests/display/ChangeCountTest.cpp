// The change count and its bell: what the presentation learns of drawing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "display/DisplaySurface.h"
#include "tests/support/SurfaceTestSupport.h"

namespace kestrel {
namespace {

using testing::SurfaceTest;


constexpr int kW = DisplaySurface::kWidth;

// ---------------------------------------------------------------- change count

// The stop watcher presents only when the change count moved: an operation
// that changes what a snapshot shows must move it, and looking must not.
struct CountCase {
    const char* name;
    std::function<void(DisplaySurface&)> operation;
    bool changesPicture;  // what the snapshot shows differs afterwards
};

class SurfaceChangeCount : public testing::SurfaceFixture, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SurfaceChangeCount, MovesWhenThePictureChangesAndOnlyByDrawing) {
    const CountCase& c = GetParam();
    // Something on the surface, so that a clear or a scroll changes it.
    surface.locate(2, 1);
    surface.writeText("Kestrel", false);
    surface.setPixel(300, 300, 4);
    std::vector<std::uint8_t> before, after;
    surface.snapshot(before);
    const auto countBefore = surface.changeCount();
    c.operation(surface);
    surface.snapshot(after);
    EXPECT_EQ(after != before, c.changesPicture) << "the case's premise";
    if (c.changesPicture) {
        EXPECT_NE(surface.changeCount(), countBefore);
    } else {
        EXPECT_EQ(surface.changeCount(), countBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceChangeCount,
    ::testing::Values(
        CountCase{"Pixel", [](DisplaySurface& s) { s.setPixel(10, 400, 2); }, true},
        CountCase{"Line", [](DisplaySurface& s) { s.drawLine(0, 400, 639, 410, 3); }, true},
        CountCase{"Box", [](DisplaySurface& s) { s.drawBox(100, 100, 200, 200, 5); }, true},
        CountCase{"Fill", [](DisplaySurface& s) { s.fillBox(100, 100, 110, 110, 6); }, true},
        CountCase{"Circle", [](DisplaySurface& s) { s.drawCircle(320, 240, 3, 9); }, true},
        CountCase{"BigCircle", [](DisplaySurface& s) { s.drawCircle(320, 240, 40, 9); }, true},
        CountCase{"Palette", [](DisplaySurface& s) { s.setPaletteEntry(0, 0x3F0000); }, true},
        CountCase{"Clear", [](DisplaySurface& s) { s.clear(); }, true},
        CountCase{"SelectMode", [](DisplaySurface& s) { s.selectMode(); }, true},
        // A run of glyphs is only recorded in its cells, painted later.
        CountCase{"GlyphRun", [](DisplaySurface& s) { s.locate(5, 1); s.writeText("new", false); }, true},
        CountCase{"TextByByte", [](DisplaySurface& s) { s.locate(5, 1); s.writeText("a\tb", true); }, true},
        CountCase{"FormFeedClears", [](DisplaySurface& s) { s.writeText("\x0c", false); }, true},
        CountCase{"Scroll", [](DisplaySurface& s) { s.locate(29, 1); s.writeText("", true); }, true},
        // Put off, then written by settle() before anything can tell.
        CountCase{"PutOffThenSettled", [](DisplaySurface& s) { s.locate(6, 1); s.writeTextLater("later"); s.settle(); }, true},
        CountCase{"SameGlyphsAgain", [](DisplaySurface& s) { s.locate(2, 1); s.writeText("Kestrel", false); }, false},
        CountCase{"Reads", [](DisplaySurface& s) {
            std::vector<std::uint8_t> plane;
            s.copyIndexPlane(plane);
            (void)s.pixel(5, 5);
            (void)s.paletteEntry(3);
            s.settle();
        }, false},
        CountCase{"CursorAndColours", [](DisplaySurface& s) { s.locate(7, 7); s.setForeground(3); s.setTextView(2, 20); }, false}),
    [](const ::testing::TestParamInfo<CountCase>& param) { return std::string(param.param.name); });

TEST_F(SurfaceTest, ChangeCountStaysWhileNothingIsDrawn) {
    const auto count = surface.changeCount();
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 3; ++i) surface.snapshot(rgb);
    EXPECT_EQ(surface.changeCount(), count);
}

// The reader that sleeps while nothing changes: it may sleep only while
// the count is the one it saw, and then the next change rings it once.
TEST_F(SurfaceTest, ChangeBellRingsOnceForTheFirstChangeAfterTheReaderWentIdle) {
    platform::WakeUp bell;
    EXPECT_FALSE(surface.idleUntilChanged(surface.changeCount())) << "no bell: never idle";
    surface.setChangeBell(&bell);
    const auto seen = surface.changeCount();
    surface.setPixel(1, 1, 3);
    EXPECT_FALSE(surface.idleUntilChanged(seen)) << "changed since it looked";
    EXPECT_FALSE(bell.waitMs(0));

    ASSERT_TRUE(surface.idleUntilChanged(surface.changeCount()));
    surface.ringIfIdle();
    EXPECT_TRUE(bell.waitMs(0)) << "the control thread's check before a wait rings an idle reader";

    ASSERT_TRUE(surface.idleUntilChanged(surface.changeCount()));
    surface.setPixel(2, 2, 3);
    surface.setPixel(3, 3, 3);
    EXPECT_TRUE(bell.waitMs(0)) << "the first change rings";
    EXPECT_FALSE(bell.waitMs(0)) << "once";
    surface.ringIfIdle();
    EXPECT_FALSE(bell.waitMs(0)) << "the reader is no longer idle";
}

// A reader on another thread, as the stop watcher: it takes a snapshot
// whenever the count has moved. Once the control thread has stopped
// drawing, the reader's last snapshot, taken after it read the final
// count, is the final picture: no change is left unshown.
TEST_F(SurfaceTest, SnapshotAfterTheChangeCountShowsEveryChangeItCounts) {
    std::atomic<bool> drawing{true};
    std::uint64_t shownCount = 0;
    std::vector<std::uint8_t> shown;
    std::thread presenter([&] {
        std::vector<std::uint8_t> rgb;
        bool last = false;
        while (!last) {
            last = !drawing.load(std::memory_order_acquire);
            const auto count = surface.changeCount();
            if (count == shownCount && !shown.empty()) continue;
            surface.snapshot(rgb);
            shown = rgb;
            shownCount = count;
        }
    });
    for (int i = 0; i < 20000; ++i) {
        surface.setPixel(i % kW, 400 + i % 50, i);
        surface.locate(3, 1 + i % 70);
        surface.writeText(i % 2 ? "odd " : "even", false);
        if (i % 1000 == 0) surface.setPaletteEntry(5, i % 64);
    }
    drawing.store(false, std::memory_order_release);
    presenter.join();
    std::vector<std::uint8_t> finalPicture;
    surface.snapshot(finalPicture);
    EXPECT_EQ(shownCount, surface.changeCount());
    EXPECT_TRUE(shown == finalPicture) << "the last picture shown is not the surface's final picture";
}

// The same reader sleeping on the bell whenever the count is the one it
// showed (with the program's safety bound of a second, which a missed ring
// would show as a test minutes long): once drawing has stopped and the
// control thread has made its check before a wait, the reader has shown
// the final picture.
TEST_F(SurfaceTest, SnapshotOfAReaderThatSleepsOnTheChangeBellEndsOnTheFinalPicture) {
    platform::WakeUp bell;
    surface.setChangeBell(&bell);
    std::atomic<bool> drawing{true};
    std::atomic<std::uint64_t> shownCount{0};
    std::vector<std::uint8_t> shown;
    std::thread presenter([&] {
        std::vector<std::uint8_t> rgb;
        for (;;) {
            const bool last = !drawing.load(std::memory_order_acquire);
            const auto count = surface.changeCount();
            if (count != shownCount.load() || shown.empty()) {
                surface.snapshot(rgb);
                shown = rgb;
                shownCount = count;
            } else if (last) {
                return;
            } else if (surface.idleUntilChanged(count)) {
                bell.waitMs(1000);
            }
        }
    });
    for (int i = 0; i < 3000; ++i) {
        surface.setPixel(i % kW, 400 + i % 50, i);
        surface.locate(3, 1 + i % 70);
        surface.writeText(i % 2 ? "odd " : "even", false);
        if (i % 300 == 0) {
            surface.ringIfIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    surface.ringIfIdle();
    drawing.store(false, std::memory_order_release);
    bell.ring();
    presenter.join();
    std::vector<std::uint8_t> finalPicture;
    surface.snapshot(finalPicture);
    EXPECT_EQ(shownCount.load(), surface.changeCount());
    EXPECT_TRUE(shown == finalPicture);
}

}  // namespace
}  // namespace kestrel
