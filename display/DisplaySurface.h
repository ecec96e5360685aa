// DisplaySurface: the one drawing target of the program.
//
// 640x480 pixels, each holding a palette index 0..15 (one byte per pixel),
// a 16-entry palette of 8-bit RGB set from 6-bit components, and a text grid
// of 80 columns by 30 rows of 8x16 cells in the VGA code page 437 font, laid
// over the same pixels, with a text cursor and a scrolling text view.
//
// Only the control thread draws. The stop watcher calls snapshot() from its
// own thread; pixels and palette are reached under one mutex, taken once per
// operation (never per pixel) and never held across the pause of code 7.
//
// Text is painted late: a write records in each cell the glyph and colours
// it must show, and the cell's pixels are painted from that record when
// anything next looks at them or draws over them (snapshot, pixel reads, a
// pixel, line, box, circle or scroll touching the cell). A cell written over
// twice before anyone looks (blanks, then the text) is painted once, and a
// text write takes no lock unless it scrolls or clears. What any reader
// sees is what painting at once would have shown.
//
// One text may also be put off whole (writeTextLater), for a text the
// caller is about to write over: the latest-spot field, which every record
// of a pass rewrites, costs one write instead of one a record. The cursor
// moves and the row's version changes at once; the glyphs reach the cells
// before anything could tell the difference: before a pixel, line or circle
// touches the row, before any fill, any text on the row or any text that
// is not a run of glyphs on one row, before pixel() reads the row or
// copyIndexPlane() the surface, and at settle(), which the step runner runs
// before every event check (StepRunner::defer). A clear drops it with
// everything else. Only snapshot(), taken on another thread, may show the
// row without it, as it may show any drawing half done.
//
// Every operation except snapshot() and settle() does nothing while an
// error is pending. A text put off before the error is still written (by
// settle(), or by a reader that writes it first): that write was accepted
// then, and the report must show it, as it shows every write made before
// the error. Out-of-range indices, rows and columns raise error 5; drawing
// off the surface is clipped silently. A colour argument stores its low
// four bits.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "platform/Platform.h"

namespace kestrel {

class DisplaySurface final : public DeferredWork {
public:
    // Everything the surface shows and everything that decides what a
    // drawing operation does next: pixels, palette and the text state.
    // What the surface only caches (which cells are known to show which
    // glyph, the row versions) is not part of it.
    struct State {
        std::vector<std::uint8_t> pixels;
        std::array<std::array<std::uint8_t, 3>, 16> palette{};
        std::uint8_t foreground = 0;
        std::uint8_t background = 0;
        std::int32_t cursorRow = 0;
        std::int32_t cursorColumn = 0;
        std::int32_t viewTop = 0;
        std::int32_t viewBottom = 0;
        bool lineBreakPending = false;

        bool operator==(const State&) const = default;
    };

    static constexpr int kWidth = 640, kHeight = 480, kColumns = 80, kRows = 30;
    static constexpr int kCellWidth = 8, kCellHeight = 16;

    // clock: code 7 inside a text pauses the caller 250 ms through clock.sleepMs.
    DisplaySurface(ErrorState& errors, platform::Clock& clock);

    void selectMode();
    void clear();
    void setPaletteEntry(std::int32_t index, std::int64_t value);
    void setForeground(std::int32_t index);
    void locate(std::int32_t row, std::int32_t column) {
        // Inline for the usual place, a row of the view: a long pass moves
        // the cursor four times a record.
        if (!errors_.isPending() && row >= viewTop_ && row <= viewBottom_ && column >= 1 && column <= kColumns) {
            cursorRow_ = row;
            cursorColumn_ = column;
            lineBreakPending_ = false;
            return;
        }
        locateChecked(row, column);
    }
    void setTextView(std::int32_t top, std::int32_t bottom);
    void writeText(std::string_view text, bool endLine);
    // As writeText(text, false) for a run of glyphs (a text of glyphs only
    // that fits on the rest of the row, with no line break owed) which the
    // caller is about to write over: the run is put off (see above), and a
    // text put off before is written first unless this one covers it.
    // Returns whether the text is such a run; for any other text nothing is
    // done, and the caller writes it as it must.
    bool writeTextLater(std::string_view text);
    // Writes the text put off, if there is one.
    void settle() override;
    // True when writeText draws every byte of the text as its glyph: no
    // bell, tab, line end, home, clear or cursor move among them.
    static bool drawsGlyphsOnly(std::string_view text);
    void drawLine(int x1, int y1, int x2, int y2, int colour);
    void drawBox(int x1, int y1, int x2, int y2, int colour);
    void fillBox(int x1, int y1, int x2, int y2, int colour);
    void setPixel(int x, int y, int colour);
    void drawCircle(int x, int y, int radius, int colour);

    // 640x480x3 bytes RGB, row by row from the top-left, through the palette
    // of this moment. Safe to call from any thread while the control thread
    // draws; it may show a drawing half done, never a torn palette entry.
    void snapshot(std::vector<std::uint8_t>& rgb) const;
    // False until selectMode: the window then shows 640x400 black.
    bool modeSelected() const { return modeSelected_.load(std::memory_order_acquire); }
    // Counts the operations that may have changed what snapshot() shows;
    // counted once each operation's drawing is in place. A snapshot taken
    // after reading a count shows at least every change that count covers,
    // so a reader on another thread that finds the count it last showed
    // has nothing new to show. Written by the control thread only.
    std::uint64_t changeCount() const { return changeCount_.load(std::memory_order_acquire); }
    // For that reader, to sleep while nothing changes. setChangeBell gives
    // the bell (once, before the reader's thread starts). idleUntilChanged
    // tells whether the count is still `seen`; when it is, the next change
    // rings the bell once, so the reader may wait on it. A change counted
    // at the very moment the reader looks may miss its ring (the control
    // thread does not fence every change); ringIfIdle, which the control
    // thread calls before it waits, orders itself after them and rings.
    void setChangeBell(platform::WakeUp* bell) { changeBell_ = bell; }
    bool idleUntilChanged(std::uint64_t seen) const;
    void ringIfIdle() const;

    // Which pixels the drawing operations have set since tracking began,
    // and whether one of them used what the surface showed: a scroll moves
    // pixels, a new palette changes what every pixel shows. A pixel's new
    // value never depends on its old one otherwise, so what a stretch of
    // drawing leaves is what it was drawn over, with the pixels it set
    // taken from its end.
    struct Changes {
        std::vector<std::uint8_t> cells;   // per text cell: 1 when all its pixels were set
        std::vector<std::uint8_t> pixels;  // per pixel: 1 when it was set
        bool usedSurface = false;

        bool operator==(const Changes&) const = default;
    };

    // For a refresh pass that resumes where an earlier one stood (control
    // thread). They work whether or not an error is pending.
    void saveState(State& state) const;
    // The state without its pixels.
    void saveTextState(State& state) const;
    // Tracks the changes from now on, from none (startTracking) or from
    // `changes` (resumeTracking); stopTracking ends it.
    void startTracking();
    void resumeTracking(const Changes& changes);
    void stopTracking() { tracking_ = false; }
    const Changes& changes() const { return changes_; }
    // Takes from `state` the pixels that `changes` marks and the text state,
    // as if the drawing that made them had run over what is shown now.
    void overlay(const State& state, const Changes& changes);

    // Read access for tests and tools (control thread).
    std::uint8_t pixel(int x, int y) const;  // palette index; 0 off the surface
    std::array<std::uint8_t, 3> paletteEntry(int index) const;
    // The whole index plane, 640x480 bytes row by row.
    void copyIndexPlane(std::vector<std::uint8_t>& indices) const;
    std::int32_t cursorRow() const { return cursorRow_; }
    std::int32_t cursorColumn() const { return cursorColumn_; }
    bool lineBreakPending() const { return lineBreakPending_; }
    std::int32_t foreground() const { return foreground_; }
    std::int32_t viewTop() const { return viewTop_; }
    std::int32_t viewBottom() const { return viewBottom_; }
    // Changes whenever anything may have changed what a cell of text row
    // `row` (1..30) shows: a text, a pixel, line, fill, scroll or clear.
    // Equal values mean the row shows the same as before (control thread).
    std::uint32_t rowVersion(std::int32_t row) const { return rowVersions_[static_cast<std::size_t>(row - 1)]; }

private:
    // What a text cell is known to show, so that writing the same glyph in
    // the same colours again costs nothing: kKnownCell | glyph |
    // foreground << 8 | background << 16, or 0 when unknown. Any other
    // drawing into the cell forgets it. The same word, once the glyph is
    // recorded, waits in unpainted_ until it is painted.
    using CellRecord = std::uint32_t;
    static constexpr CellRecord kKnownCell = 1u << 24;

    // The text writeTextLater put off: `length` glyphs from cell `first` of
    // `row` in `colours`.
    struct PutOffText {
        bool active = false;
        std::int32_t row = 0;
        std::size_t first = 0;
        std::size_t length = 0;
        CellRecord colours = 0;
        std::array<char, kColumns> glyphs{};
    };

    void locateChecked(std::int32_t row, std::int32_t column);

    // All below up to paintGlyph run with mutex_ held.
    void resetState();
    void clearLocked();
    void plot(int x, int y, std::uint8_t colour);
    void lineLocked(int x1, int y1, int x2, int y2, std::uint8_t colour);
    void fillLocked(int x1, int y1, int x2, int y2, std::uint8_t colour);
    void forgetCells(int x1, int y1, int x2, int y2);
    // Paints what a cell's record asks for, if it is not painted yet.
    void paintCellLocked(std::size_t cell) const;
    void paintAllLocked() const;
    void dropUnpaintedLocked();
    // Records glyphs in the cells from index `first` on, in one sweep that
    // skips cells already showing them (no lock); true when one changed.
    // The caller counts the row's change.
    inline bool recordGlyphs(std::size_t first, std::string_view glyphs, CellRecord colours) const;
    // Records the glyph at the cursor in the current colours (no lock).
    void paintGlyph(std::uint8_t code);
    // True for a text of glyphs only, with no line break owed, that fits on
    // the rest of the cursor's row: a run of glyphs, written in one sweep.
    bool isGlyphRun(std::string_view text) const;
    // The cursor moved past a run of `length` glyphs.
    void moveCursorPastRun(std::size_t length);
    // A run of glyphs, written in one sweep; false (nothing done) for any
    // other text.
    bool writeGlyphRun(std::string_view text, bool endLine);
    // Writes the text put off (no lock needed). Const: it counts as written
    // already, so readers on the control thread may do it.
    void writePutOff() const;
    void writePutOffOnRow(std::int32_t row) const {
        if (putOff_.active && putOff_.row == row) writePutOff();
    }
    // The same, when drawing reaches the pixel rows top..bottom.
    void writePutOffOnPixelRows(std::int64_t top, std::int64_t bottom) const {
        const std::int64_t rowTop = std::int64_t{putOff_.row - 1} * kCellHeight;
        if (putOff_.active && top < rowTop + kCellHeight && bottom >= rowTop) writePutOff();
    }
    // Every other text, byte by byte.
    void writeTextByByte(std::string_view text, bool endLine);
    // Draws one glyph at the cursor and advances; true when it wrapped with
    // a line break.
    bool writeGlyph(std::uint8_t code, bool lastByte, bool endLine);
    void lineBreak();
    void scrollView();

    ErrorState& errors_;
    platform::Clock& clock_;

    mutable std::mutex mutex_;
    // Painting a late cell changes no visible state, so const readers do it.
    mutable std::vector<std::uint8_t> pixels_;       // guarded by mutex_
    std::array<std::array<std::uint8_t, 3>, 16> palette_{};  // guarded by mutex_
    // Control thread only. Mutable, as the text put off is written by the
    // control thread's readers too.
    mutable std::array<CellRecord, kColumns * kRows> cells_{};
    mutable PutOffText putOff_;
    std::array<std::uint32_t, kRows> rowVersions_{};
    // Offsets from a circle's centre: the outline is walked over its first
    // quarter, each offset mirrored into the other three. The outlines of
    // the small radii (the spot dots) are worked out once.
    struct Offset {
        int dx, dy;
    };
    // Calls plotOffset for each offset of the quarter, in order.
    template <class PlotOffset>
    static void walkCircleQuarter(int radius, PlotOffset&& plotOffset);
    std::array<std::vector<Offset>, 16> circleOutlines_{};
    // Per cell, the record of a glyph written but not painted yet, or 0. Set by the control thread
    // without the lock; painted and cleared by whoever holds it.
    mutable std::array<std::atomic<std::uint32_t>, kColumns * kRows> unpainted_{};

    // Text state: control thread only.
    std::uint8_t foreground_ = 15;
    std::uint8_t background_ = 0;
    std::int32_t cursorRow_ = 1;
    std::int32_t cursorColumn_ = 1;
    std::int32_t viewTop_ = 1;
    std::int32_t viewBottom_ = 29;
    bool lineBreakPending_ = false;

    std::atomic<bool> modeSelected_{false};

    // One writer (the control thread, also in its const readers that write
    // the text put off), so a load and a store count without a locked
    // instruction: a long pass counts several times a record.
    mutable std::atomic<std::uint64_t> changeCount_{0};
    platform::WakeUp* changeBell_ = nullptr;
    // Set by the reader when it goes to sleep; taken by the change that
    // rings the bell.
    mutable std::atomic<bool> bellArmed_{false};
    void ringChangeBell() const {
        if (bellArmed_.exchange(false, std::memory_order_acq_rel)) changeBell_->ring();
    }
    void countChange() const {
        changeCount_.store(changeCount_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        if (bellArmed_.load(std::memory_order_relaxed)) ringChangeBell();
    }

    // Control thread only. While tracking_, every drawing operation marks
    // what it sets in changes_.
    bool tracking_ = false;
    mutable Changes changes_;  // marked by writePutOff too
    void markCell(std::size_t cell) const {
        if (tracking_) changes_.cells[cell] = 1;
    }
};

}  // namespace kestrel
