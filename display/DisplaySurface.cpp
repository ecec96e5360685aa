#include "display/DisplaySurface.h"

#include <algorithm>
#include <cstdlib>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "display/VgaFont.h"

namespace kestrel {
namespace {

constexpr std::uint32_t kBellPauseMs = 250;
constexpr std::size_t kPixelCount = static_cast<std::size_t>(DisplaySurface::kWidth) * DisplaySurface::kHeight;
constexpr std::size_t kTextRowBytes = static_cast<std::size_t>(DisplaySurface::kWidth) * DisplaySurface::kCellHeight;


constexpr std::array<std::array<std::uint8_t, 3>, 16> kStandardPalette{{
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},   {170, 0, 170},   {170, 85, 0},   {170, 170, 170},
    {85, 85, 85},  {85, 85, 255},   {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
}};

// For each glyph row byte, eight mask bytes in pixel order (0xFF where the
// glyph pixel is set), packed into one word so a glyph row is painted with
// one store. Built from a byte array, so the packing is the same on any
// byte order.
constexpr std::array<std::uint64_t, 256> makeRowMasks() {
    std::array<std::uint64_t, 256> masks{};
    for (int row = 0; row < 256; ++row) {
        std::array<std::uint8_t, 8> bytes{};
        for (int i = 0; i < 8; ++i) bytes[i] = ((row >> (7 - i)) & 1) ? 0xFF : 0x00;
        masks[row] = std::bit_cast<std::uint64_t>(bytes);
    }
    return masks;
}
constexpr std::array<std::uint64_t, 256> kRowMasks = makeRowMasks();

// Codes that writeText acts on instead of drawing their glyph.
constexpr std::array<bool, 256> makeControlCodes() {
    std::array<bool, 256> control{};
    for (int code : {7, 9, 10, 11, 12, 13, 28, 29, 30, 31}) control[static_cast<std::size_t>(code)] = true;
    return control;
}
constexpr std::array<bool, 256> kControlCodes = makeControlCodes();

constexpr std::uint8_t lowNibble(int colour) { return static_cast<std::uint8_t>(colour & 0x0F); }

// Nearest integer of base + span * step / steps (steps > 0), halves away
// from zero: a line's minor coordinate at one step. With end points far off
// the surface the spans take 33 bits, so span * step may not fit a signed
// 64-bit number; its magnitude, below 2^32 * 2^32, fits an unsigned one, and
// that is all the arithmetic here needs (no 128-bit type, which 32-bit ARM
// lacks).
std::int64_t minorAtStep(std::int64_t base, std::int64_t span, std::int64_t step, std::int64_t steps) {
    const std::uint64_t magnitude = static_cast<std::uint64_t>(span < 0 ? -span : span) * static_cast<std::uint64_t>(step);
    const auto divisor = static_cast<std::uint64_t>(steps);
    // span * step / steps = whole + part / steps with 0 <= part < steps.
    auto whole = static_cast<std::int64_t>(magnitude / divisor);
    std::uint64_t part = magnitude % divisor;
    if (span < 0 && part != 0) {
        whole = -whole - 1;
        part = divisor - part;
    } else if (span < 0) {
        whole = -whole;
    }
    const std::int64_t below = base + whole;
    if (2 * part < divisor) return below;
    if (2 * part > divisor) return below + 1;
    return below >= 0 ? below + 1 : below;   // a half: away from zero
}

// DisplaySurface::drawsGlyphsOnly, kept inline for the surface's own runs.
inline bool glyphsOnly(std::string_view text) {
    // Every code writeText acts on lies below 32, so eight bytes at a time
    // are tested for any byte below 32 (exact: a borrow only ever spreads
    // upwards from a byte that is below 32 itself); only such a word needs
    // the table. A text of eight bytes or more ends with a word that
    // overlaps the one before; a shorter one goes byte by byte.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const auto byTable = [&](std::size_t at, std::size_t count) {
        for (std::size_t k = at; k < at + count; ++k) {
            if (kControlCodes[static_cast<std::uint8_t>(text[k])]) return false;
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

// 6-bit component to 8 bits: the nearest of c * 4.063492 - 0.4999999.
constexpr std::uint8_t expandComponent(std::int64_t c) { return static_cast<std::uint8_t>(4 * c + c / 16); }

}  // namespace

DisplaySurface::DisplaySurface(ErrorState& errors, platform::Clock& clock)
    : errors_(errors), clock_(clock), pixels_(kPixelCount, 0) {
    resetState();
}

// ---------------------------------------------------------------- state

void DisplaySurface::resetState() {
    if (tracking_) std::fill(changes_.cells.begin(), changes_.cells.end(), std::uint8_t{1});
    putOff_.active = false;
    dropUnpaintedLocked();
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    palette_ = kStandardPalette;
    cells_.fill(0);
    for (auto& version : rowVersions_) ++version;
    foreground_ = 15;
    background_ = 0;
    cursorRow_ = 1;
    cursorColumn_ = 1;
    viewTop_ = 1;
    viewBottom_ = 29;
    lineBreakPending_ = false;
}

void DisplaySurface::selectMode() {
    if (errors_.isPending()) return;
    {
        std::lock_guard lock(mutex_);
        resetState();
    }
    modeSelected_.store(true, std::memory_order_release);
    countChange();
}

void DisplaySurface::clear() {
    if (errors_.isPending()) return;
    std::lock_guard lock(mutex_);
    clearLocked();
}

void DisplaySurface::clearLocked() {
    if (tracking_) std::fill(changes_.cells.begin(), changes_.cells.end(), std::uint8_t{1});
    putOff_.active = false;  // the clear covers it
    dropUnpaintedLocked();
    std::fill(pixels_.begin(), pixels_.end(), background_);
    cells_.fill(0);
    for (auto& version : rowVersions_) ++version;
    cursorRow_ = viewTop_;
    cursorColumn_ = 1;
    countChange();
}

void DisplaySurface::setPaletteEntry(std::int32_t index, std::int64_t value) {
    if (errors_.isPending()) return;
    const std::int32_t entry = index & 0xFF;
    // Outside the three 6-bit fields, a negative value included.
    constexpr std::int64_t kComponentBits = 0x3F3F3F;
    if (entry > 15 || (value & ~kComponentBits) != 0) {
        errors_.raiseError(ErrorNumber::IllegalFunctionCall);
        return;
    }
    const std::array<std::uint8_t, 3> colour{expandComponent(value & 0x3F), expandComponent((value >> 8) & 0x3F),
                                             expandComponent((value >> 16) & 0x3F)};
    std::lock_guard lock(mutex_);
    palette_[static_cast<std::size_t>(entry)] = colour;
    countChange();
}

void DisplaySurface::setForeground(std::int32_t index) {
    if (errors_.isPending()) return;
    if (index < 0 || index > 15) {
        errors_.raiseError(ErrorNumber::IllegalFunctionCall);
        return;
    }
    foreground_ = static_cast<std::uint8_t>(index);
}

void DisplaySurface::locateChecked(std::int32_t row, std::int32_t column) {
    if (errors_.isPending()) return;
    // Row 30 may be written outside the view; it never scrolls.
    const bool rowInView = row >= viewTop_ && row <= viewBottom_;
    const bool rowOk = row >= 1 && row <= kRows && (rowInView || row == kRows);
    const bool columnOk = column >= 1 && column <= kColumns;
    if (!rowOk || !columnOk) {
        errors_.raiseError(ErrorNumber::IllegalFunctionCall);
        return;
    }
    cursorRow_ = row;
    cursorColumn_ = column;
    lineBreakPending_ = false;
}

void DisplaySurface::setTextView(std::int32_t top, std::int32_t bottom) {
    if (errors_.isPending()) return;
    if (top < 1 || top > bottom || bottom > kRows) {
        errors_.raiseError(ErrorNumber::IllegalFunctionCall);
        return;
    }
    viewTop_ = top;
    viewBottom_ = bottom;
    cursorRow_ = top;
    cursorColumn_ = 1;
    lineBreakPending_ = false;
}

// ---------------------------------------------------------------- text

void DisplaySurface::writeText(std::string_view text, bool endLine) {
    if (errors_.isPending()) return;
    // No lock: glyphs are only recorded here; scrolling and clearing take it.
    if (writeGlyphRun(text, endLine)) return;
    writeTextByByte(text, endLine);
}

inline bool DisplaySurface::recordGlyphs(std::size_t first, std::string_view glyphs, CellRecord colours) const {
    // Set even where the cell already shows the glyph: the write sets every
    // pixel of it, whatever was there.
    if (tracking_) std::fill_n(changes_.cells.begin() + static_cast<std::ptrdiff_t>(first), glyphs.size(), std::uint8_t{1});
    bool changed = false;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const CellRecord wanted = colours | static_cast<std::uint8_t>(glyphs[i]);
        if (cells_[first + i] == wanted) continue;
        cells_[first + i] = wanted;
        unpainted_[first + i].store(wanted, std::memory_order_release);
        changed = true;
    }
    if (changed) countChange();
    return changed;
}

bool DisplaySurface::writeTextLater(std::string_view text) {
    if (!isGlyphRun(text)) return false;
    if (errors_.isPending()) return true;
    const auto first = static_cast<std::size_t>((cursorRow_ - 1) * kColumns + (cursorColumn_ - 1));
    // Left unwritten only when this text covers every cell of it.
    if (putOff_.active && !(putOff_.row == cursorRow_ && first <= putOff_.first &&
                            first + text.size() >= putOff_.first + putOff_.length)) {
        writePutOff();
    }
    putOff_.active = true;
    putOff_.row = cursorRow_;
    putOff_.first = first;
    putOff_.length = text.size();
    putOff_.colours = kKnownCell | (CellRecord{foreground_} << 8) | (CellRecord{background_} << 16);
    std::memcpy(putOff_.glyphs.data(), text.data(), text.size());
    // Counted as written now: a row version taken from here on already
    // includes it.
    ++rowVersions_[static_cast<std::size_t>(cursorRow_ - 1)];
    moveCursorPastRun(text.size());
    return true;
}

void DisplaySurface::settle() { writePutOff(); }

void DisplaySurface::writePutOff() const {
    if (!putOff_.active) return;
    putOff_.active = false;
    recordGlyphs(putOff_.first, std::string_view(putOff_.glyphs.data(), putOff_.length), putOff_.colours);
}

void DisplaySurface::writeTextByByte(std::string_view text, bool endLine) {
    // It may wrap, scroll, clear or move the cursor anywhere.
    writePutOff();
    // A text that would run past column 80 starts on a fresh line, unless
    // it starts at column 1 anyway.
    if (!lineBreakPending_ && cursorColumn_ != 1 &&
        static_cast<std::int64_t>(cursorColumn_) - 1 + static_cast<std::int64_t>(text.size()) > kColumns) {
        lineBreak();
    }
    if (lineBreakPending_) {
        if (!text.empty()) {
            lineBreakPending_ = false;
            lineBreak();
        } else if (endLine) {
            lineBreakPending_ = false;  // the line break of endLine below pays what was owed
        }
    }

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
                std::int32_t column = 0;
                do {
                    column = cursorColumn_;
                    endedWithWrap = writeGlyph(' ', lastByte, endLine);
                } while (column % 8 != 0);
                break;
            }
            case 10:
            case 13:
                lineBreak();
                break;
            case 11:
                cursorRow_ = viewTop_;
                cursorColumn_ = 1;
                break;
            case 12: {
                std::lock_guard lock(mutex_);
                clearLocked();
                break;
            }
            case 28:
                if (cursorRow_ < viewBottom_ || cursorColumn_ < kColumns) {
                    if (++cursorColumn_ > kColumns) {
                        cursorColumn_ = 1;
                        ++cursorRow_;
                    }
                }
                break;
            case 29:
                if (!(cursorColumn_ == 1 && (cursorRow_ == viewTop_ || cursorRow_ > viewBottom_))) {
                    if (--cursorColumn_ == 0) {
                        cursorColumn_ = kColumns;
                        --cursorRow_;
                    }
                }
                break;
            case 30:
                if (viewTop_ < cursorRow_ && cursorRow_ <= viewBottom_) --cursorRow_;
                break;
            case 31:
                if (viewTop_ <= cursorRow_ && cursorRow_ < viewBottom_) ++cursorRow_;
                break;
            default:
                endedWithWrap = writeGlyph(code, lastByte, endLine);
                break;
        }
    }

    if (endLine && !endedWithWrap) lineBreak();
}

bool DisplaySurface::drawsGlyphsOnly(std::string_view text) { return glyphsOnly(text); }

bool DisplaySurface::isGlyphRun(std::string_view text) const {
    return !text.empty() && !lineBreakPending_ &&
           static_cast<std::int64_t>(cursorColumn_) - 1 + static_cast<std::int64_t>(text.size()) <= kColumns &&
           glyphsOnly(text);
}

void DisplaySurface::moveCursorPastRun(std::size_t length) {
    cursorColumn_ += static_cast<std::int32_t>(length);
    if (cursorColumn_ > kColumns) {
        // Ended in column 80: the line break is owed until the next text.
        cursorColumn_ = kColumns;
        lineBreakPending_ = true;
    }
}

// Kept inline in writeText, which a long pass calls for every text it writes.
inline bool DisplaySurface::writeGlyphRun(std::string_view text, bool endLine) {
    // Only the usual text: a run of glyphs. It then does exactly what
    // writing glyph by glyph below does, in one sweep over the row's cell
    // records.
    if (endLine || !isGlyphRun(text)) return false;
    writePutOffOnRow(cursorRow_);
    const CellRecord colours = kKnownCell | (CellRecord{foreground_} << 8) | (CellRecord{background_} << 16);
    const auto first = static_cast<std::size_t>((cursorRow_ - 1) * kColumns + (cursorColumn_ - 1));
    if (recordGlyphs(first, text, colours)) ++rowVersions_[static_cast<std::size_t>(cursorRow_ - 1)];
    moveCursorPastRun(text.size());
    return true;
}

bool DisplaySurface::writeGlyph(std::uint8_t code, bool lastByte, bool endLine) {
    paintGlyph(code);
    if (++cursorColumn_ <= kColumns) return false;
    if (lastByte && !endLine) {
        // The line break is owed until the next text (or a locate cancels it).
        cursorColumn_ = kColumns;
        lineBreakPending_ = true;
        return false;
    }
    lineBreak();
    return true;
}

void DisplaySurface::paintGlyph(std::uint8_t code) {
    const auto index = static_cast<std::size_t>((cursorRow_ - 1) * kColumns + (cursorColumn_ - 1));
    const CellRecord wanted = kKnownCell | code | (CellRecord{foreground_} << 8) | (CellRecord{background_} << 16);
    markCell(index);
    if (cells_[index] == wanted) return;
    cells_[index] = wanted;
    ++rowVersions_[static_cast<std::size_t>(cursorRow_ - 1)];
    unpainted_[index].store(wanted, std::memory_order_release);
    countChange();
}

void DisplaySurface::paintCellLocked(std::size_t index) const {
    std::uint32_t word = unpainted_[index].load(std::memory_order_acquire);
    if (word == 0) return;
    const std::uint64_t fg = 0x0101010101010101ULL * ((word >> 8) & 0xFF);
    const std::uint64_t bg = 0x0101010101010101ULL * ((word >> 16) & 0xFF);
    const std::size_t row = index / kColumns;
    const std::size_t column = index % kColumns;
    std::uint8_t* pixel = pixels_.data() + row * kTextRowBytes + column * kCellWidth;
    for (std::uint8_t bits : kVgaFont[word & 0xFF]) {
        const std::uint64_t mask = kRowMasks[bits];
        const std::uint64_t painted = (mask & fg) | (~mask & bg);
        std::memcpy(pixel, &painted, sizeof painted);
        pixel += kWidth;
    }
    // The control thread may have recorded another glyph meanwhile (it does
    // so without the lock); that one stays to be painted.
    unpainted_[index].compare_exchange_strong(word, 0, std::memory_order_acq_rel);
}

void DisplaySurface::paintAllLocked() const {
    for (std::size_t i = 0; i < unpainted_.size(); ++i) paintCellLocked(i);
}

void DisplaySurface::dropUnpaintedLocked() {
    for (auto& word : unpainted_) word.store(0, std::memory_order_relaxed);
}

void DisplaySurface::lineBreak() {
    ++cursorRow_;
    cursorColumn_ = 1;
    if (cursorRow_ > viewBottom_) {
        scrollView();
        cursorRow_ = viewBottom_;
    }
}

void DisplaySurface::scrollView() {
    if (tracking_) changes_.usedSurface = true;
    std::lock_guard lock(mutex_);
    paintAllLocked();
    const auto top = static_cast<std::size_t>(viewTop_ - 1);
    const auto bottom = static_cast<std::size_t>(viewBottom_ - 1);
    std::uint8_t* base = pixels_.data();
    std::memmove(base + top * kTextRowBytes, base + (top + 1) * kTextRowBytes, (bottom - top) * kTextRowBytes);
    std::memset(base + bottom * kTextRowBytes, background_, kTextRowBytes);

    // The cells' records move with their pixels.
    auto cellRow = [this](std::size_t row) { return cells_.begin() + static_cast<std::ptrdiff_t>(row * kColumns); };
    std::copy(cellRow(top + 1), cellRow(bottom + 1), cellRow(top));
    std::fill(cellRow(bottom), cellRow(bottom + 1), CellRecord{0});
    for (std::size_t row = top; row <= bottom; ++row) ++rowVersions_[row];
    countChange();
}

// ---------------------------------------------------------------- graphics

void DisplaySurface::plot(int x, int y, std::uint8_t colour) {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
    const auto cell = static_cast<std::size_t>((y / kCellHeight) * kColumns + x / kCellWidth);
    paintCellLocked(cell);  // the glyph first, the pixel over it
    const auto at = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
    pixels_[at] = colour;
    if (tracking_) changes_.pixels[at] = 1;
    cells_[cell] = 0;
    ++rowVersions_[static_cast<std::size_t>(y / kCellHeight)];
}

void DisplaySurface::setPixel(int x, int y, int colour) {
    if (errors_.isPending()) return;
    writePutOffOnPixelRows(y, y);
    std::lock_guard lock(mutex_);
    plot(x, y, lowNibble(colour));
    countChange();
}

void DisplaySurface::drawLine(int x1, int y1, int x2, int y2, int colour) {
    if (errors_.isPending()) return;
    writePutOffOnPixelRows(std::min(y1, y2), std::max(y1, y2));
    std::lock_guard lock(mutex_);
    lineLocked(x1, y1, x2, y2, lowNibble(colour));
    countChange();
}

void DisplaySurface::lineLocked(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    const std::int64_t dx = static_cast<std::int64_t>(x2) - x1;
    const std::int64_t dy = static_cast<std::int64_t>(y2) - y1;
    // The coordinate that spans more steps by one; on a tie, y steps.
    const bool xSteps = std::llabs(dx) > std::llabs(dy);
    const std::int64_t major1 = xSteps ? x1 : y1;
    const std::int64_t majorSpan = xSteps ? dx : dy;
    const std::int64_t minor1 = xSteps ? y1 : x1;
    const std::int64_t minorSpan = xSteps ? dy : dx;
    const std::int64_t steps = std::llabs(majorSpan);
    const std::int64_t direction = majorSpan < 0 ? -1 : 1;
    const std::int64_t limit = xSteps ? kWidth : kHeight;

    // Only the steps whose major coordinate lies on the surface can draw.
    std::int64_t first = 0, last = steps;
    if (direction > 0) {
        first = std::max(first, -major1);
        last = std::min(last, limit - 1 - major1);
    } else {
        first = std::max(first, major1 - (limit - 1));
        last = std::min(last, major1);
    }
    for (std::int64_t i = first; i <= last; ++i) {
        const std::int64_t major = major1 + direction * i;
        const std::int64_t minor =
            steps == 0 ? minor1 : minorAtStep(minor1, minorSpan, i, steps);
        if (minor < 0 || minor >= (xSteps ? kHeight : kWidth)) continue;
        if (xSteps) {
            plot(static_cast<int>(major), static_cast<int>(minor), colour);
        } else {
            plot(static_cast<int>(minor), static_cast<int>(major), colour);
        }
    }
}

void DisplaySurface::drawBox(int x1, int y1, int x2, int y2, int colour) {
    if (errors_.isPending()) return;
    const std::uint8_t c = lowNibble(colour);
    writePutOffOnPixelRows(std::min(y1, y2), std::max(y1, y2));
    std::lock_guard lock(mutex_);
    lineLocked(x1, y1, x2, y1, c);
    lineLocked(x2, y1, x2, y2, c);
    lineLocked(x2, y2, x1, y2, c);
    lineLocked(x1, y2, x1, y1, c);
    countChange();
}

void DisplaySurface::fillBox(int x1, int y1, int x2, int y2, int colour) {
    if (errors_.isPending()) return;
    std::lock_guard lock(mutex_);
    fillLocked(x1, y1, x2, y2, lowNibble(colour));
}

void DisplaySurface::fillLocked(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kHeight - 1);
    if (left > right || top > bottom) return;
    writePutOff();
    paintAllLocked();  // a fill may cover a cell only in part
    for (int y = top; y <= bottom; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(left);
        const auto width = static_cast<std::size_t>(right - left + 1);
        std::memset(pixels_.data() + at, colour, width);
        if (tracking_) std::memset(changes_.pixels.data() + at, 1, width);
    }
    forgetCells(left, top, right, bottom);
    countChange();
}

void DisplaySurface::forgetCells(int x1, int y1, int x2, int y2) {
    for (int row = y1 / kCellHeight; row <= y2 / kCellHeight; ++row) {
        ++rowVersions_[static_cast<std::size_t>(row)];
        for (int column = x1 / kCellWidth; column <= x2 / kCellWidth; ++column) {
            cells_[static_cast<std::size_t>(row * kColumns + column)] = 0;
        }
    }
}

template <class PlotOffset>
void DisplaySurface::walkCircleQuarter(int radius, PlotOffset&& plotOffset) {
    const double r = radius;
    const int steps = static_cast<int>((2.0 * std::numbers::pi * r) / 4.0 + 0.5);
    const double angle = (std::numbers::pi / 2.0) / steps;
    const double cosA = std::cos(angle);
    const double sinA = std::sin(angle);

    double px = 1.0, py = 0.0;
    Offset previous{}, plottedLast{};
    for (int k = 0; k <= steps; ++k) {
        // Integer parts, towards zero.
        const Offset candidate{static_cast<int>(px * r + 0.5), static_cast<int>(py * r - 0.5)};
        if (k == 0) {
            plotOffset(candidate);
            plottedLast = candidate;
        } else if (std::abs(candidate.dx - plottedLast.dx) >= 2 || std::abs(candidate.dy - plottedLast.dy) >= 2) {
            // A gap would open: the candidate before this one closes it.
            plotOffset(previous);
            plottedLast = previous;
        }
        previous = candidate;
        const double nextX = px * cosA + py * sinA;
        const double nextY = py * cosA - px * sinA;
        px = nextX;
        py = nextY;
    }
    plotOffset(previous);
}

void DisplaySurface::drawCircle(int x, int y, int radius, int colour) {
    if (errors_.isPending()) return;
    if (radius < 1) return;  // no outline to step along
    const std::uint8_t c = lowNibble(colour);
    writePutOffOnPixelRows(std::int64_t{y} - radius, std::int64_t{y} + radius);

    auto plotMirrored = [&](Offset o) {
        plot(x + o.dx, y + o.dy, c);
        plot(x - o.dx, y + o.dy, c);
        plot(x - o.dx, y - o.dy, c);
        plot(x + o.dx, y - o.dy, c);
    };
    if (radius >= static_cast<int>(circleOutlines_.size())) {
        std::lock_guard lock(mutex_);
        walkCircleQuarter(radius, plotMirrored);
        countChange();
        return;
    }
    // The small radii keep their outline: the quarter mirrored four ways,
    // each pixel once (the four mirrors of an offset on an axis coincide).
    // Every pixel takes the same colour, so the order does not matter.
    std::vector<Offset>& outline = circleOutlines_[static_cast<std::size_t>(radius)];
    if (outline.empty()) {
        walkCircleQuarter(radius, [&](Offset o) {
            for (const Offset m : {Offset{o.dx, o.dy}, Offset{-o.dx, o.dy}, Offset{-o.dx, -o.dy}, Offset{o.dx, -o.dy}}) {
                const bool seen = std::any_of(outline.begin(), outline.end(),
                                              [&](Offset p) { return p.dx == m.dx && p.dy == m.dy; });
                if (!seen) outline.push_back(m);
            }
        });
    }
    std::lock_guard lock(mutex_);
    for (const Offset o : outline) plot(x + o.dx, y + o.dy, c);
    countChange();
}

// ---------------------------------------------------------------- reading

bool DisplaySurface::idleUntilChanged(std::uint64_t seen) const {
    if (changeBell_ == nullptr) return false;
    bellArmed_.store(true, std::memory_order_seq_cst);
    if (changeCount_.load(std::memory_order_seq_cst) == seen) return true;
    bellArmed_.store(false, std::memory_order_relaxed);
    return false;
}

void DisplaySurface::ringIfIdle() const {
    // A read-modify-write in the one order of seq_cst operations stands
    // for a fence (which ThreadSanitizer does not follow): either the
    // reader's look at the count comes after it and sees every change, or
    // its arming comes before the load below.
    changeCount_.fetch_add(0, std::memory_order_seq_cst);
    if (bellArmed_.load(std::memory_order_seq_cst)) ringChangeBell();
}

void DisplaySurface::snapshot(std::vector<std::uint8_t>& rgb) const {
    rgb.resize(kPixelCount * 3);
    std::array<std::array<std::uint8_t, 3>, 16> palette{};
    {
        std::lock_guard lock(mutex_);
        paintAllLocked();
        std::memcpy(rgb.data(), pixels_.data(), kPixelCount);
        palette = palette_;
    }
    // Expand in place from the end: pixel i's colour goes to 3i..3i+2, which
    // never overwrites an index not yet read.
    for (std::size_t i = kPixelCount; i-- > 0;) {
        const auto& colour = palette[rgb[i] & 0x0F];
        rgb[3 * i] = colour[0];
        rgb[3 * i + 1] = colour[1];
        rgb[3 * i + 2] = colour[2];
    }
}

std::uint8_t DisplaySurface::pixel(int x, int y) const {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return 0;
    writePutOffOnRow(y / kCellHeight + 1);
    std::lock_guard lock(mutex_);
    paintCellLocked(static_cast<std::size_t>((y / kCellHeight) * kColumns + x / kCellWidth));
    return pixels_[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
}

std::array<std::uint8_t, 3> DisplaySurface::paletteEntry(int index) const {
    if (index < 0 || index > 15) return {0, 0, 0};
    std::lock_guard lock(mutex_);
    return palette_[static_cast<std::size_t>(index)];
}

void DisplaySurface::saveState(State& state) const {
    writePutOff();
    {
        std::lock_guard lock(mutex_);
        paintAllLocked();
        state.pixels = pixels_;
    }
    saveTextState(state);
}

void DisplaySurface::saveTextState(State& state) const {
    {
        std::lock_guard lock(mutex_);
        state.palette = palette_;
    }
    state.foreground = foreground_;
    state.background = background_;
    state.cursorRow = cursorRow_;
    state.cursorColumn = cursorColumn_;
    state.viewTop = viewTop_;
    state.viewBottom = viewBottom_;
    state.lineBreakPending = lineBreakPending_;
}

void DisplaySurface::startTracking() {
    writePutOff();  // drawn before the tracking began
    changes_.cells.assign(static_cast<std::size_t>(kColumns) * kRows, 0);
    changes_.pixels.assign(kPixelCount, 0);
    changes_.usedSurface = false;
    tracking_ = true;
}

void DisplaySurface::resumeTracking(const Changes& changes) {
    writePutOff();
    changes_ = changes;
    tracking_ = true;
}

void DisplaySurface::overlay(const State& state, const Changes& changes) {
    writePutOff();
    {
        std::lock_guard lock(mutex_);
        paintAllLocked();
        for (std::size_t cell = 0; cell < changes.cells.size(); ++cell) {
            if (changes.cells[cell] == 0) continue;
            const std::size_t first = (cell / kColumns) * kTextRowBytes + (cell % kColumns) * kCellWidth;
            for (std::size_t y = 0; y < kCellHeight; ++y) {
                std::memcpy(pixels_.data() + first + y * kWidth, state.pixels.data() + first + y * kWidth, kCellWidth);
            }
        }
        for (std::size_t at = 0; at < changes.pixels.size(); ++at) {
            if (changes.pixels[at] != 0) pixels_[at] = state.pixels[at];
        }
        palette_ = state.palette;
        countChange();
    }
    cells_.fill(0);
    for (auto& version : rowVersions_) ++version;
    foreground_ = state.foreground;
    background_ = state.background;
    cursorRow_ = state.cursorRow;
    cursorColumn_ = state.cursorColumn;
    viewTop_ = state.viewTop;
    viewBottom_ = state.viewBottom;
    lineBreakPending_ = state.lineBreakPending;
}

void DisplaySurface::copyIndexPlane(std::vector<std::uint8_t>& indices) const {
    writePutOff();
    std::lock_guard lock(mutex_);
    paintAllLocked();
    indices = pixels_;
}

}  // namespace kestrel
