/*
 * Moves the text cursor, breaks and scrolls lines, and turns recorded glyphs into pixels. A glyph
 * passes through two tables: the cell's record, which says what the cell shows, and a word waiting
 * to be painted, which paintRecord later turns into pixels and clears. Writing and painting are
 * thus separate steps, and whatever moves or wipes pixels must first settle the waiting words, by
 * painting them (scrollView) or dropping them (clear). Row versions only ever count up, so a
 * remembered version stops matching once its row is touched.
 */
#include "display/TextGrid.h"

#include <algorithm>
#include <bit>

#include "display/VgaFont.h"

namespace kestrel {
namespace {

constexpr std::uint32_t kBellPauseMs = 250;

// For each glyph row byte, eight mask bytes in pixel order (0xFF where the
// glyph pixel is set), packed into one word so a glyph row is painted with
// one store. Built from a byte array, so the packing is the same on any
// byte order.
constexpr std::array<std::uint64_t, 256> makeRowMasks() {
    std::array<std::uint64_t, 256> masks{};
    for (int row = 0; row < 256; ++row) {
        std::array<std::uint8_t, 8> bytes{};
        // Bit 7 is the leftmost pixel: row byte 0x81 gives 0xFF in bytes 0 and 7 and 0x00 between.
        for (int i = 0; i < 8; ++i) bytes[i] = ((row >> (7 - i)) & 1) ? 0xFF : 0x00;
        masks[row] = std::bit_cast<std::uint64_t>(bytes);
    }
    return masks;
}
constexpr std::array<std::uint64_t, 256> kRowMasks = makeRowMasks();

}  // namespace

TextGrid::TextGrid(PixelPlane& plane, ChangeCount& changes, ResumeTracking& tracking, platform::Clock& clock)
    : plane_(plane), changes_(changes), tracking_(tracking), clock_(clock) {
    // The text state starts as all zeros, where cursorCell would lie before the first cell; this
    // puts the cursor at row 1, column 1.
    reset();
}

// ---------------------------------------------------------------- state

void TextGrid::reset() {
    tracking_.markAllCells();
    dropUnpainted();
    cells_.fill(0);
    for (auto& version : rowVersions_) ++version;
    text_ = TextState{.foreground = 15, .background = 0, .cursorRow = 1, .cursorColumn = 1, .viewTop = 1, .viewBottom = 29,
                      .lineBreakPending = false};
}

void TextGrid::clear() {
    tracking_.markAllCells();
    // Dropped before the fill, or glyphs still waiting would later be painted over the cleared
    // surface.
    dropUnpainted();
    std::fill(plane_.indices(), plane_.indices() + PixelPlane::kPixelCount, text_.background);
    // Zero means unknown, not blank, so a blank written next is recorded afresh.
    cells_.fill(0);
    for (auto& version : rowVersions_) ++version;
    text_.cursorRow = text_.viewTop;
    text_.cursorColumn = 1;
    changes_.count();
}

void TextGrid::restore(const TextState& text) {
    cells_.fill(0);
    for (auto& version : rowVersions_) ++version;
    text_ = text;
}

bool TextGrid::setForeground(std::int32_t index) {
    if (index < 0 || index > 15) return false;
    text_.foreground = static_cast<std::uint8_t>(index);
    return true;
}

bool TextGrid::locate(std::int32_t row, std::int32_t column) {
    const bool rowInView = row >= text_.viewTop && row <= text_.viewBottom;
    // With a view of 1 to 10, row 30 is accepted and row 12 refused. A refusal leaves the cursor
    // and any owed line break as they were.
    const bool rowOk = row >= 1 && row <= kRows && (rowInView || row == kRows);
    const bool columnOk = column >= 1 && column <= kColumns;
    if (!rowOk || !columnOk) return false;
    text_.cursorRow = row;
    text_.cursorColumn = column;
    text_.lineBreakPending = false;
    return true;
}

bool TextGrid::setTextView(std::int32_t top, std::int32_t bottom) {
    if (top < 1 || top > bottom || bottom > kRows) return false;
    text_.viewTop = top;
    text_.viewBottom = bottom;
    text_.cursorRow = top;
    text_.cursorColumn = 1;
    text_.lineBreakPending = false;
    return true;
}

bool TextGrid::drawsGlyphsOnly(std::string_view text) { return glyphsOnly(text); }

// ---------------------------------------------------------------- text

void TextGrid::writeTextByByte(std::string_view text, bool endLine) {
    // A text that would run past column 80 starts on a fresh line, unless
    // it starts at column 1 anyway.
    if (!text_.lineBreakPending && text_.cursorColumn != 1 &&
        static_cast<std::int64_t>(text_.cursorColumn) - 1 + static_cast<std::int64_t>(text.size()) > kColumns) {
        // At column 70 a text of 11 bytes still fits (69 + 11 = 80), while 12 bytes break first.
        // Control bytes count towards the length too.
        lineBreak();
    }
    // An empty text without endLine leaves the break owed.
    if (text_.lineBreakPending) {
        if (!text.empty()) {
            text_.lineBreakPending = false;
            lineBreak();
        } else if (endLine) {
            text_.lineBreakPending = false;  // the line break of endLine below pays what was owed
        }
    }

    std::int32_t& row = text_.cursorRow;
    std::int32_t& column = text_.cursorColumn;
    // True only when the last byte's glyph already broke the line, so that endLine does not break
    // it twice: 80 glyphs from column 1 with endLine move down one row, not two.
    bool endedWithWrap = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(text[i]);
        const bool lastByte = i + 1 == text.size();
        endedWithWrap = false;
        switch (code) {
            case 7:
                // The bell: a pause.
                clock_.sleepMs(kBellPauseMs);
                break;
            case 9: {
                std::int32_t written = 0;
                // Writes at least one blank and stops after a column divisible by 8: from column 3
                // it fills 3 to 8, from column 8 just that one. As 80 is such a column, a tab
                // never runs on into the next row.
                do {
                    written = column;
                    endedWithWrap = writeGlyph(' ', lastByte, endLine);
                } while (written % 8 != 0);
                break;
            }
            case 10:
            // Each code breaks the line by itself, so 13 followed by 10 moves down two rows.
            case 13:
                lineBreak();
                break;
            case 11:
                row = text_.viewTop;
                column = 1;
                break;
            case 12: {
                std::lock_guard lock(plane_.mutex());
                clear();
                break;
            }
            case 28:
                // Steps right and wraps to the next row, but stays put in column 80 of the view's
                // last row or of a row below it.
                if (row < text_.viewBottom || column < kColumns) {
                    if (++column > kColumns) {
                        column = 1;
                        ++row;
                    }
                }
                break;
            case 29:
                // Steps left and wraps to column 80 of the row above, except from column 1 of the
                // view's top row or of a row below the view.
                if (!(column == 1 && (row == text_.viewTop || row > text_.viewBottom))) {
                    if (--column == 0) {
                        column = kColumns;
                        --row;
                    }
                }
                break;
            case 30:
                if (text_.viewTop < row && row <= text_.viewBottom) --row;
                break;
            case 31:
                if (text_.viewTop <= row && row < text_.viewBottom) ++row;
                break;
            default:
                endedWithWrap = writeGlyph(code, lastByte, endLine);
                break;
        }
    }

    if (endLine && !endedWithWrap) lineBreak();
}

bool TextGrid::writeGlyph(std::uint8_t code, bool lastByte, bool endLine) {
    recordGlyphAtCursor(code);
    if (++text_.cursorColumn <= kColumns) return false;
    if (lastByte && !endLine) {
        // The line break is owed until the next text (or a locate cancels it).
        text_.cursorColumn = kColumns;
        text_.lineBreakPending = true;
        return false;
    }
    // Reached when more bytes follow or endLine is set; the true result tells the caller that this
    // break is already made.
    lineBreak();
    return true;
}

void TextGrid::recordGlyphAtCursor(std::uint8_t code) {
    const std::size_t index = cursorCell();
    const CellRecord wanted = colours() | code;
    tracking_.markCell(index);
    if (cells_[index] == wanted) return;
    cells_[index] = wanted;
    bumpRowVersion(text_.cursorRow);
    // Replaces any word still waiting for this cell, so only the newest glyph is painted. The
    // release pairs with the acquire in paintCell.
    unpainted_[index].store(wanted, std::memory_order_release);
    changes_.count();
}

void TextGrid::lineBreak() {
    ++text_.cursorRow;
    text_.cursorColumn = 1;
    // Also true when breaking from row 30 below the view: the view scrolls and the cursor lands on
    // its last row.
    if (text_.cursorRow > text_.viewBottom) {
        scrollView();
        text_.cursorRow = text_.viewBottom;
    }
}

void TextGrid::scrollView() {
    tracking_.markUsedSurface();
    std::lock_guard lock(plane_.mutex());
    // Waiting words stay with their cell index and do not move with the pixels, so they must be
    // painted first, or old glyphs would appear one row too low.
    paintAll();
    const auto top = static_cast<std::size_t>(text_.viewTop - 1);
    const auto bottom = static_cast<std::size_t>(text_.viewBottom - 1);
    std::uint8_t* base = plane_.indices();
    // Source and target overlap, hence memmove. For a one-row view the length is 0 and only the
    // fill below acts.
    std::memmove(base + top * kTextRowBytes, base + (top + 1) * kTextRowBytes, (bottom - top) * kTextRowBytes);
    std::memset(base + bottom * kTextRowBytes, text_.background, kTextRowBytes);

    // The cells' records move with their pixels.
    auto cellRow = [this](std::size_t row) { return cells_.begin() + static_cast<std::ptrdiff_t>(row * kColumns); };
    std::copy(cellRow(top + 1), cellRow(bottom + 1), cellRow(top));
    std::fill(cellRow(bottom), cellRow(bottom + 1), CellRecord{0});
    for (std::size_t row = top; row <= bottom; ++row) ++rowVersions_[row];
    changes_.count();
}

// ---------------------------------------------------------------- painting

void TextGrid::paintRecord(std::size_t index, std::uint32_t word) const {
    // The multiplication copies the colour index into all eight bytes, 15 becoming
    // 0x0F0F0F0F0F0F0F0F. The known-cell bit lies above both colours and is masked off here; it
    // keeps glyph 0 in colours 0 on 0 from looking like an empty word.
    const std::uint64_t fg = 0x0101010101010101ULL * ((word >> 8) & 0xFF);
    const std::uint64_t bg = 0x0101010101010101ULL * ((word >> 16) & 0xFF);
    const std::size_t row = index / kColumns;
    const std::size_t column = index % kColumns;
    std::uint8_t* pixel = plane_.indices() + row * kTextRowBytes + column * kCellWidth;
    for (std::uint8_t bits : kVgaFont[word & 0xFF]) {
        const std::uint64_t mask = kRowMasks[bits];
        const std::uint64_t painted = (mask & fg) | (~mask & bg);
        std::memcpy(pixel, &painted, sizeof painted);
        pixel += PixelPlane::kWidth;
    }
    // The control thread may have recorded another glyph meanwhile (it does
    // so without the lock); that one stays to be painted.
    unpainted_[index].compare_exchange_strong(word, 0, std::memory_order_acq_rel);
}

void TextGrid::paintAll() const {
    for (std::size_t i = 0; i < unpainted_.size(); ++i) paintCell(i);
}

void TextGrid::dropUnpainted() {
    for (auto& word : unpainted_) word.store(0, std::memory_order_relaxed);
}

// Takes inclusive pixel bounds that must lie on the surface: x 7 to 8 touches columns 0 and 1.
// Waiting words are left alone, so they must be painted before the drawing goes in, or they would
// later cover it.
void TextGrid::forgetCells(int x1, int y1, int x2, int y2) {
    for (int row = y1 / kCellHeight; row <= y2 / kCellHeight; ++row) {
        ++rowVersions_[static_cast<std::size_t>(row)];
        for (int column = x1 / kCellWidth; column <= x2 / kCellWidth; ++column) {
            cells_[static_cast<std::size_t>(row * kColumns + column)] = 0;
        }
    }
}

}  // namespace kestrel
