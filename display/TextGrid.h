// TextGrid: the 80x30 grid of 8x16 text cells laid over the pixel plane,
// with the text cursor, the scrolling text view and the colours text is
// written in, and the writing of text into it.
//
// Text is painted late: a write records in each cell the glyph and colours
// it must show, and the cell's pixels are painted from that record when
// anything next looks at them or draws over them (paintCell, paintAll: a
// snapshot, a pixel read, a pixel, line, box, circle or scroll touching the
// cell). A cell written over twice before anyone looks (blanks, then the
// text) is painted once, and a text write takes no lock unless it scrolls
// or clears. What any reader sees is what painting at once would have shown.
//
// A cell's record also tells what the cell is known to show, so that
// writing the same glyph in the same colours again costs nothing; any other
// drawing into the cell forgets it (forgetCell). The row versions change
// whenever anything may have changed what a row shows.
//
// Threads: everything here is the control thread's, except that paintCell
// and paintAll run with the plane's mutex held, on whichever thread holds
// it: the words of cells not yet painted are atomic, set by the control
// thread without the lock and painted and cleared by whoever holds it.
// The grid raises no errors; its checks return false and the surface
// raises them.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "display/ChangeCount.h"
#include "display/PixelPlane.h"
#include "display/ResumeTracking.h"
#include "platform/Platform.h"

namespace kestrel {
namespace text_grid_detail {

// Codes that writeText acts on instead of drawing their glyph.
constexpr std::array<bool, 256> makeControlCodes() {
    std::array<bool, 256> control{};
    for (int code : {7, 9, 10, 11, 12, 13, 28, 29, 30, 31}) control[static_cast<std::size_t>(code)] = true;
    return control;
}
inline constexpr std::array<bool, 256> kControlCodes = makeControlCodes();

}  // namespace text_grid_detail

class TextGrid {
public:
    static constexpr int kColumns = 80, kRows = 30, kCellWidth = 8, kCellHeight = 16;
    static constexpr std::size_t kTextRowBytes = static_cast<std::size_t>(PixelPlane::kWidth) * kCellHeight;

    // What decides what the next text does, besides the cells.
    struct TextState {
        std::uint8_t foreground = 0;
        std::uint8_t background = 0;
        std::int32_t cursorRow = 0;
        std::int32_t cursorColumn = 0;
        std::int32_t viewTop = 0;
        std::int32_t viewBottom = 0;
        bool lineBreakPending = false;

        bool operator==(const TextState&) const = default;
    };

    // kKnownCell | glyph | foreground << 8 | background << 16, or 0 when
    // what the cell shows is not known.
    using CellRecord = std::uint32_t;
    static constexpr CellRecord kKnownCell = 1u << 24;

    // clock: code 7 inside a text pauses the caller 250 ms through clock.sleepMs.
    TextGrid(PixelPlane& plane, ChangeCount& changes, ResumeTracking& tracking, platform::Clock& clock);

    const TextState& state() const { return text_; }
    // The state after selectMode, every record dropped (plane mutex held).
    void reset();
    // Every pixel to the background, every record dropped, the cursor home
    // (plane mutex held; counts the change).
    void clear();
    // Takes `text` as the text state; every record forgotten.
    void restore(const TextState& text);

    bool setForeground(std::int32_t index);
    // The usual place, a row of the view: true when the cursor moved there.
    bool locateInView(std::int32_t row, std::int32_t column) {
        if (row < text_.viewTop || row > text_.viewBottom || column < 1 || column > kColumns) return false;
        text_.cursorRow = row;
        text_.cursorColumn = column;
        text_.lineBreakPending = false;
        return true;
    }
    // Any place: row 30 may be written outside the view; false when refused.
    bool locate(std::int32_t row, std::int32_t column);
    bool setTextView(std::int32_t top, std::int32_t bottom);

    // True when writeText draws every byte of the text as its glyph: no
    // bell, tab, line end, home, clear or cursor move among them.
    static bool drawsGlyphsOnly(std::string_view text);
    // True for a text of glyphs only, with no line break owed, that fits on
    // the rest of the cursor's row: a run of glyphs, written in one sweep.
    bool isGlyphRun(std::string_view text) const {
        return !text.empty() && !text_.lineBreakPending &&
               static_cast<std::int64_t>(text_.cursorColumn) - 1 + static_cast<std::int64_t>(text.size()) <= kColumns &&
               glyphsOnly(text);
    }
    // Writes a run of glyphs at the cursor, exactly as writing glyph by
    // glyph would.
    void writeGlyphRun(std::string_view text) {
        if (recordGlyphs(cursorCell(), text, colours())) bumpRowVersion(text_.cursorRow);
        moveCursorPastRun(text.size());
    }
    // Every other text, byte by byte.
    void writeTextByByte(std::string_view text, bool endLine);

    // The cell under the cursor and the record colours of the current ones.
    std::size_t cursorCell() const {
        return static_cast<std::size_t>((text_.cursorRow - 1) * kColumns + (text_.cursorColumn - 1));
    }
    CellRecord colours() const {
        return kKnownCell | (CellRecord{text_.foreground} << 8) | (CellRecord{text_.background} << 16);
    }
    // Records glyphs in the cells from index `first` on, in one sweep that
    // skips cells already showing them (no lock); true when one changed,
    // and then the change is counted. The caller counts the row's version.
    bool recordGlyphs(std::size_t first, std::string_view glyphs, CellRecord colours) {
        // Marked even where the cell already shows the glyph: the write sets
        // every pixel of it, whatever was there.
        tracking_.markCells(first, glyphs.size());
        bool changed = false;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const CellRecord wanted = colours | static_cast<std::uint8_t>(glyphs[i]);
            if (cells_[first + i] == wanted) continue;
            cells_[first + i] = wanted;
            unpainted_[first + i].store(wanted, std::memory_order_release);
            changed = true;
        }
        if (changed) changes_.count();
        return changed;
    }
    // The cursor moved past a run of `length` glyphs.
    void moveCursorPastRun(std::size_t length) {
        text_.cursorColumn += static_cast<std::int32_t>(length);
        if (text_.cursorColumn > kColumns) {
            // Ended in column 80: the line break is owed until the next text.
            text_.cursorColumn = kColumns;
            text_.lineBreakPending = true;
        }
    }

    // Late painting, with the plane's mutex held.
    void paintCell(std::size_t cell) const {
        std::uint32_t word = unpainted_[cell].load(std::memory_order_acquire);
        if (word != 0) paintRecord(cell, word);
    }
    void paintAll() const;
    // Any drawing other than text into a cell: what it shows is no longer known.
    void forgetCell(std::size_t cell) { cells_[cell] = 0; }
    // The same for the cells under the pixels x1..x2, y1..y2, with their rows' versions.
    void forgetCells(int x1, int y1, int x2, int y2);

    // Changes whenever anything may have changed what a cell of text row
    // `row` (1..30) shows.
    std::uint32_t rowVersion(std::int32_t row) const { return rowVersions_[static_cast<std::size_t>(row - 1)]; }
    void bumpRowVersion(std::int32_t row) { ++rowVersions_[static_cast<std::size_t>(row - 1)]; }

private:
    static bool glyphsOnly(std::string_view text) {
        // Every code writeText acts on lies below 32, so eight bytes at a
        // time are tested for any byte below 32 (exact: a borrow only ever
        // spreads upwards from a byte that is below 32 itself); only such a
        // word needs the table. A text of eight bytes or more ends with a
        // word that overlaps the one before; a shorter one goes byte by byte.
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        const auto byTable = [&](std::size_t at, std::size_t count) {
            for (std::size_t k = at; k < at + count; ++k) {
                if (text_grid_detail::kControlCodes[static_cast<std::uint8_t>(text[k])]) return false;
            }
            return true;
        };
        const std::size_t n = text.size();
        if (n < 8) return byTable(0, n);
        const auto wordGlyphsOnly = [&](std::size_t at) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + at, sizeof word);
            return ((word - kOnes * 32) & ~word & (kOnes * 0x80)) == 0 || byTable(at, 8);
        };
        for (std::size_t at = 0; at + 8 < n; at += 8) {
            if (!wordGlyphsOnly(at)) return false;
        }
        return wordGlyphsOnly(n - 8);
    }

    void paintRecord(std::size_t cell, std::uint32_t word) const;
    void dropUnpainted();
    // Records the glyph at the cursor in the current colours (no lock).
    void recordGlyphAtCursor(std::uint8_t code);
    // Draws one glyph at the cursor and advances; true when it wrapped with
    // a line break.
    bool writeGlyph(std::uint8_t code, bool lastByte, bool endLine);
    void lineBreak();
    void scrollView();

    PixelPlane& plane_;
    ChangeCount& changes_;
    ResumeTracking& tracking_;
    platform::Clock& clock_;

    TextState text_;
    std::array<CellRecord, kColumns * kRows> cells_{};
    std::array<std::uint32_t, kRows> rowVersions_{};
    // Per cell, the record of a glyph written but not painted yet, or 0.
    mutable std::array<std::atomic<std::uint32_t>, kColumns * kRows> unpainted_{};
};

}  // namespace kestrel
