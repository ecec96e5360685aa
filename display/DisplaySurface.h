// DisplaySurface: the one drawing target of the program, and the one face
// the frame, the plotter, the others list and the program draw through.
//
// 640x480 pixels, each holding a palette index 0..15, a 16-entry palette of
// 8-bit RGB set from 6-bit components (PixelPlane), and a text grid of 80
// columns by 30 rows of 8x16 cells in the VGA code page 437 font laid over
// the same pixels, with a text cursor and a scrolling text view (TextGrid,
// which paints text late). One text may be put off whole (PutOffText). The
// presentation learns of changes through ChangeCount; a resumed refresh
// pass works through State and ResumeTracking. The surface composes these
// and adds the shapes: lines, boxes, fills, pixels and circles.
//
// Only the control thread draws. The stop watcher calls snapshot() from its
// own thread; pixels and palette are reached under the plane's one mutex,
// taken once per operation (never per pixel) and never held across the
// pause of code 7.
//
// Every operation except snapshot() and settle() does nothing while an
// error is pending; a text put off before the error is still written.
// Out-of-range indices, rows and columns raise error 5; drawing off the
// surface is clipped silently. A colour argument stores its low four bits.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "display/ChangeCount.h"
#include "display/PixelPlane.h"
#include "display/PutOffText.h"
#include "display/ResumeTracking.h"
#include "display/TextGrid.h"
#include "platform/Platform.h"

namespace kestrel {

class DisplaySurface final : public DeferredWork {
public:
    // Everything the surface shows and everything that decides what a
    // drawing operation does next. What the surface only caches (which
    // cells are known to show which glyph, the row versions) is not part of it.
    struct State {
        std::vector<std::uint8_t> pixels;
        PixelPlane::Palette palette{};
        TextGrid::TextState text;

        bool operator==(const State&) const = default;
    };
    using Changes = ResumeTracking::Changes;

    static constexpr int kWidth = PixelPlane::kWidth, kHeight = PixelPlane::kHeight;
    static constexpr int kColumns = TextGrid::kColumns, kRows = TextGrid::kRows;
    static constexpr int kCellWidth = TextGrid::kCellWidth, kCellHeight = TextGrid::kCellHeight;

    // clock: code 7 inside a text pauses the caller 250 ms through clock.sleepMs.
    DisplaySurface(ErrorState& errors, platform::Clock& clock);

    void selectMode();
    void clear();
    void setPaletteEntry(std::int32_t index, std::int64_t value);
    void setForeground(std::int32_t index);
    void locate(std::int32_t row, std::int32_t column) {
        // Inline for the usual place, a row of the view: a long pass moves
        // the cursor four times a record.
        if (!errors_.isPending() && grid_.locateInView(row, column)) return;
        locateChecked(row, column);
    }
    void setTextView(std::int32_t top, std::int32_t bottom);
    void writeText(std::string_view text, bool endLine);
    // As writeText(text, false) for a run of glyphs (a text of glyphs only
    // that fits on the rest of the row, with no line break owed) which the
    // caller is about to write over: the run is put off (see PutOffText),
    // and a text put off before is written first unless this one covers it.
    // Returns whether the text is such a run; for any other text nothing is
    // done, and the caller writes it as it must.
    bool writeTextLater(std::string_view text);
    // Writes the text put off, if there is one.
    void settle() override { putOff_.land(grid_); }
    static bool drawsGlyphsOnly(std::string_view text) { return TextGrid::drawsGlyphsOnly(text); }
    void drawLine(int x1, int y1, int x2, int y2, int colour);
    void drawBox(int x1, int y1, int x2, int y2, int colour);
    void fillBox(int x1, int y1, int x2, int y2, int colour);
    void setPixel(int x, int y, int colour);
    void drawCircle(int x, int y, int radius, int colour);

    // Many pixels and spot dots drawn under one taking of the plane's mutex
    // (a fast path plotting a run of records): each call draws exactly what
    // the call it names draws. The mutex is held from construction to
    // release() (hold() takes it again) or destruction; while it is held
    // nothing else may draw or write text, and the change is counted once
    // at release. The snapshot thread waits meanwhile, so a batch is kept
    // short (the records of one block of the log at most).
    class PixelBatch {
    public:
        explicit PixelBatch(DisplaySurface& surface) : surface_(surface) { hold(); }
        ~PixelBatch() { release(); }
        PixelBatch(const PixelBatch&) = delete;
        PixelBatch& operator=(const PixelBatch&) = delete;

        void hold() {
            if (!held_) surface_.plane_.mutex().lock();
            held_ = true;
        }
        void release() {
            if (!held_) return;
            held_ = false;
            surface_.plane_.mutex().unlock();
            if (drawn_) surface_.changeCount_.count();
            drawn_ = false;
        }
        // setPixel(x, y, colour).
        void setPixel(int x, int y, int colour) {
            if (surface_.errors_.isPending()) return;
            surface_.landPutOffOnPixelRows(y, y);
            surface_.plot(x, y, lowNibble(colour));
            drawn_ = true;
        }
        // Whether text put off (writeTextLater) lies on any of the pixel
        // rows top..bottom, and whether an error is pending: while neither,
        // Direct draws.
        bool putOffMeets(int top, int bottom) const { return surface_.putOff_.reachesPixelRows(top, bottom); }
        bool errorPending() const { return surface_.errors_.isPending(); }

        // setPixel for a stretch of single pixels in which no error is
        // pending or raised and no text is put off on their rows (the
        // caller's to know): the same drawing, through pointers taken once,
        // as the bytes it writes could otherwise be any of them.
        class Direct {
        public:
            explicit Direct(PixelBatch& batch)
                : batch_(batch),
                  grid_(batch.surface_.grid_),
                  indices_(batch.surface_.plane_.indices()),
                  marks_(batch.surface_.tracking_.tracking() ? batch.surface_.tracking_.pixelMarks() : nullptr) {}
            void setPixel(int x, int y, int colour) {
                plotInto(grid_, indices_, marks_, x, y, lowNibble(colour));
                drawn_ = true;
            }
            ~Direct() {
                if (drawn_) batch_.drawn_ = true;
            }
            Direct(const Direct&) = delete;
            Direct& operator=(const Direct&) = delete;

        private:
            PixelBatch& batch_;
            TextGrid& grid_;
            std::uint8_t* const indices_;
            std::uint8_t* const marks_;
            bool drawn_ = false;
        };

        // setPixel(x, y, colour), then drawCircle(x, y, r, colour) for r =
        // 3, 2 and 1: a spot dot. One colour throughout, so each pixel is
        // drawn once, in any order.
        void dot(int x, int y, int colour) {
            if (surface_.errors_.isPending()) return;
            surface_.landPutOffOnPixelRows(std::int64_t{y} - kDotRadius, std::int64_t{y} + kDotRadius);
            const std::uint8_t c = lowNibble(colour);
            drawn_ = true;
            if (x < kDotRadius || x >= kWidth - kDotRadius || y < kDotRadius || y >= kHeight - kDotRadius) {
                for (const Offset o : surface_.dotOffsets()) surface_.plot(x + o.dx, y + o.dy, c);
                return;
            }
            // Wholly on the surface: the (at most four) cells under its box
            // are painted and forgotten first, which is what plotting pixel
            // by pixel does to each cell before its first pixel (painting or
            // forgetting a cell it does not reach shows nothing new).
            const int left = (x - kDotRadius) / kCellWidth, right = (x + kDotRadius) / kCellWidth;
            const int top = (y - kDotRadius) / kCellHeight, bottom = (y + kDotRadius) / kCellHeight;
            for (int row = top; row <= bottom; ++row) {
                for (int column = left; column <= right; ++column) {
                    const auto cell = static_cast<std::size_t>(row * kColumns + column);
                    surface_.grid_.paintCell(cell);
                    surface_.grid_.forgetCell(cell);
                }
                surface_.grid_.bumpRowVersion(row + 1);
            }
            // Then the dot row by row through an 8-byte window, the bytes
            // outside the dot written back as they were.
            const DotRows& rows = surface_.dotRows();
            const int window = x + 4 < kWidth ? 0 : 1;  // x + 4 would pass the row's end
            const std::size_t start = static_cast<std::size_t>(y - kDotRadius) * kWidth + static_cast<std::size_t>(x - kDotRadius - window);
            const std::uint64_t colours = 0x0101010101010101ULL * c;
            std::uint8_t* const plane = surface_.plane_.indices();
            for (int i = 0; i < 2 * kDotRadius + 1; ++i) {
                const std::uint64_t mask = rows.masks[window][i];
                std::uint8_t* const at = plane + start + static_cast<std::size_t>(i) * kWidth;
                std::uint64_t bytes = 0;
                std::memcpy(&bytes, at, sizeof bytes);
                bytes = (bytes & ~mask) | (colours & mask);
                std::memcpy(at, &bytes, sizeof bytes);
            }
            if (surface_.tracking_.tracking()) {
                for (int i = 0; i < 2 * kDotRadius + 1; ++i) {
                    surface_.tracking_.markPixelsMasked(start + static_cast<std::size_t>(i) * kWidth, rows.masks[window][i]);
                }
            }
        }

    private:
        DisplaySurface& surface_;
        bool held_ = false;
        bool drawn_ = false;
    };
    static constexpr int kDotRadius = 3;

    // 640x480x3 bytes RGB, row by row from the top-left, through the palette
    // of this moment. Safe to call from any thread while the control thread
    // draws; it may show a drawing half done, never a torn palette entry.
    void snapshot(std::vector<std::uint8_t>& rgb) const;
    // False until selectMode: the window then shows 640x400 black.
    bool modeSelected() const { return modeSelected_.load(std::memory_order_acquire); }
    // The presentation's count of changes and its bell (see ChangeCount).
    std::uint64_t changeCount() const { return changeCount_.value(); }
    void setChangeBell(platform::WakeUp* bell) { changeCount_.setBell(bell); }
    bool idleUntilChanged(std::uint64_t seen) const { return changeCount_.idleUntilChanged(seen); }
    void ringIfIdle() const { changeCount_.ringIfIdle(); }

    // For a refresh pass that resumes where an earlier one stood (control
    // thread). They work whether or not an error is pending.
    void saveState(State& state) const;
    // The state without its pixels.
    void saveTextState(State& state) const;
    // Tracks the changes from now on, from none (startTracking) or from
    // `changes` (resumeTracking); stopTracking ends it.
    void startTracking();
    void resumeTracking(const Changes& changes);
    void stopTracking() { tracking_.stop(); }
    const Changes& changes() const { return tracking_.changes(); }
    // Takes from `state` the pixels that `changes` marks and the text state,
    // as if the drawing that made them had run over what is shown now.
    void overlay(const State& state, const Changes& changes);

    // Read access for tests and tools (control thread).
    std::uint8_t pixel(int x, int y) const;  // palette index; 0 off the surface
    std::array<std::uint8_t, 3> paletteEntry(int index) const;
    // The whole index plane, 640x480 bytes row by row.
    void copyIndexPlane(std::vector<std::uint8_t>& indices) const;
    std::int32_t cursorRow() const { return grid_.state().cursorRow; }
    std::int32_t cursorColumn() const { return grid_.state().cursorColumn; }
    bool lineBreakPending() const { return grid_.state().lineBreakPending; }
    std::int32_t foreground() const { return grid_.state().foreground; }
    std::int32_t viewTop() const { return grid_.state().viewTop; }
    std::int32_t viewBottom() const { return grid_.state().viewBottom; }
    // Changes whenever anything may have changed what a cell of text row
    // `row` (1..30) shows: a text, a pixel, line, fill, scroll or clear.
    // Equal values mean the row shows the same as before (control thread).
    std::uint32_t rowVersion(std::int32_t row) const { return grid_.rowVersion(row); }

private:
    void locateChecked(std::int32_t row, std::int32_t column);
    // Writes the text put off; const, as it counts as written already, so
    // the control thread's readers may do it.
    void landPutOff() const { putOff_.land(grid_); }
    // The same, when drawing reaches the pixel rows top..bottom.
    void landPutOffOnPixelRows(std::int64_t top, std::int64_t bottom) const {
        if (putOff_.reachesPixelRows(top, bottom)) landPutOff();
    }

    // With the plane's mutex held.
    void plot(int x, int y, std::uint8_t colour) {
        plotInto(grid_, plane_.indices(), tracking_.tracking() ? tracking_.pixelMarks() : nullptr, x, y, colour);
    }
    // One pixel: the glyph its cell owes first, the pixel over it, its mark
    // when `marks` is not null (ResumeTracking's), the cell forgotten.
    static void plotInto(TextGrid& grid, std::uint8_t* indices, std::uint8_t* marks, int x, int y, std::uint8_t colour) {
        if (static_cast<unsigned>(x) >= unsigned{kWidth} || static_cast<unsigned>(y) >= unsigned{kHeight}) return;
        const auto column = static_cast<unsigned>(x), row = static_cast<unsigned>(y);
        const std::size_t cell = (row / kCellHeight) * kColumns + column / kCellWidth;
        grid.paintCell(cell);
        const std::size_t at = std::size_t{row} * kWidth + column;
        indices[at] = colour;
        if (marks != nullptr) marks[at] = 1;
        grid.forgetCell(cell);
        grid.bumpRowVersion(static_cast<std::int32_t>(row / kCellHeight) + 1);
    }
    void lineLocked(int x1, int y1, int x2, int y2, std::uint8_t colour);
    void fillLocked(int x1, int y1, int x2, int y2, std::uint8_t colour);

    // Offsets from a circle's centre: the outline is walked over its first
    // quarter, each offset mirrored into the other three. The outlines of
    // the small radii (the spot dots) are worked out once.
    struct Offset {
        int dx, dy;
    };
    // Calls plotOffset for each offset of the quarter, in order.
    template <class PlotOffset>
    static void walkCircleQuarter(int radius, PlotOffset&& plotOffset);
    // The outline of a small radius (below 16), each pixel once, worked out
    // on first use.
    const std::vector<Offset>& outline(int radius);
    // The centre and the outlines of radius 3, 2 and 1, each pixel once;
    // and the same as offsets in the index plane.
    const std::vector<Offset>& dotOffsets();
    // The same row by row, dy = -3 to 3: the bytes of the dot in an 8-byte
    // window of the row from x - 3 (window 0) or from x - 4 (window 1), as
    // a mask loaded from bytes as the plane's are.
    struct DotRows {
        std::array<std::array<std::uint64_t, 2 * kDotRadius + 1>, 2> masks{};
    };
    const DotRows& dotRows() {
        if (!dotRowsMade_) makeDotRows();
        return dotRows_;
    }
    void makeDotRows();
    static constexpr std::uint8_t lowNibble(int colour) { return static_cast<std::uint8_t>(colour & 0x0F); }

    ErrorState& errors_;
    PixelPlane plane_;
    // Mutable, as the control thread's readers land the text put off, which
    // changes no visible state.
    mutable ChangeCount changeCount_;
    mutable ResumeTracking tracking_;
    mutable TextGrid grid_;
    mutable PutOffText putOff_;
    std::array<std::vector<Offset>, 16> circleOutlines_{};
    std::vector<Offset> dotOffsets_;
    DotRows dotRows_;
    bool dotRowsMade_ = false;
    std::atomic<bool> modeSelected_{false};
};

}  // namespace kestrel
