/*
 * Drawing calls write colour indices into one plane that a reader on another thread copies as
 * pictures. Drawing methods return at once while an error is pending, lock the plane to change
 * pixels, and count the change so the reader knows to look again. Text takes a slower path: glyphs
 * are first recorded in the grid and reach the plane when a fill or a read needs them. One text
 * may even be put off before that stage. It has to land before drawing that could overlap it, or
 * be dropped when the surface is wiped, otherwise it would later appear on top of newer work.
 */
#include "display/DisplaySurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace kestrel {
namespace {

// Nearest integer of base + span * step / steps (steps > 0), halves away
// from zero: a line's minor coordinate at one step. With end points far off
// the surface the spans take 33 bits, so span * step may not fit a signed
// 64-bit number; its magnitude, below 2^32 * 2^32, fits an unsigned one, and
// that is all the arithmetic here needs (no 128-bit type, which 32-bit ARM
// lacks).
std::int64_t minorAtStep(std::int64_t base, std::int64_t span, std::int64_t step, std::int64_t steps) {
    // Example: span -3, step 3 of 4 gives magnitude 9, whole 2 and part 1.
    const std::uint64_t magnitude = static_cast<std::uint64_t>(span < 0 ? -span : span) * static_cast<std::uint64_t>(step);
    const auto divisor = static_cast<std::uint64_t>(steps);
    // span * step / steps = whole + part / steps with 0 <= part < steps.
    auto whole = static_cast<std::int64_t>(magnitude / divisor);
    std::uint64_t part = magnitude % divisor;
    // Turns the quotient into a floor, so that part stays a non-negative fraction above it: -(2 +
    // 1/4) becomes -3 + 3/4. The rounding below then needs no case for the sign of span.
    if (span < 0 && part != 0) {
        whole = -whole - 1;
        part = divisor - part;
    } else if (span < 0) {
        whole = -whole;
    }
    const std::int64_t below = base + whole;
    if (2 * part < divisor) return below;
    if (2 * part > divisor) return below + 1;
    // The exact value is below + 1/2. Base 10 with offset -1.5 has below 8 and yields 9; base 0
    // with the same offset has below -2 and keeps -2.
    return below >= 0 ? below + 1 : below;   // a half: away from zero
}

}  // namespace

DisplaySurface::DisplaySurface(ErrorState& errors, platform::Clock& clock)
    : errors_(errors), grid_(plane_, changeCount_, tracking_, clock) {}

// ---------------------------------------------------------------- state

void DisplaySurface::selectMode() {
    if (errors_.isPending()) return;
    {
        std::lock_guard lock(plane_.mutex());
        // Dropped rather than landed, since the reset wipes what it would have drawn.
        putOff_.drop();
        plane_.reset();
        grid_.reset();
    }
    // Release order after the reset: a thread that sees the flag through an acquire load also sees
    // the reset surface.
    modeSelected_.store(true, std::memory_order_release);
    changeCount_.count();
}

void DisplaySurface::clear() {
    if (errors_.isPending()) return;
    std::lock_guard lock(plane_.mutex());
    putOff_.drop();  // the clear covers it
    grid_.clear();
}

void DisplaySurface::setPaletteEntry(std::int32_t index, std::int64_t value) {
    if (errors_.isPending()) return;
    // The index wraps at 256 before the range check: 256 addresses entry 0, while 16 and -1 (255)
    // are refused. Nothing is changed when either argument is refused.
    const std::int32_t entry = index & 0xFF;
    if (entry > 15 || !PixelPlane::isComponentValue(value)) {
        errors_.raiseError(ErrorNumber::IllegalFunctionCall);
        return;
    }
    const PixelPlane::Colour colour = PixelPlane::colourOf(value);
    std::lock_guard lock(plane_.mutex());
    plane_.palette()[static_cast<std::size_t>(entry)] = colour;
    changeCount_.count();
}

void DisplaySurface::setForeground(std::int32_t index) {
    if (errors_.isPending()) return;
    // The grid judges the range and reports refusal by its result; turning that into an error is
    // left to this class, here and in the next two methods.
    if (!grid_.setForeground(index)) errors_.raiseError(ErrorNumber::IllegalFunctionCall);
}

void DisplaySurface::locateChecked(std::int32_t row, std::int32_t column) {
    if (errors_.isPending()) return;
    if (!grid_.locate(row, column)) errors_.raiseError(ErrorNumber::IllegalFunctionCall);
}

void DisplaySurface::setTextView(std::int32_t top, std::int32_t bottom) {
    if (errors_.isPending()) return;
    if (!grid_.setTextView(top, bottom)) errors_.raiseError(ErrorNumber::IllegalFunctionCall);
}

// ---------------------------------------------------------------- text

void DisplaySurface::writeText(std::string_view text, bool endLine) {
    // Text met by a pending error is lost, and the cursor stays where it was.
    if (errors_.isPending()) return;
    // No lock: glyphs are only recorded here; scrolling and clearing take it.
    if (!endLine && grid_.isGlyphRun(text)) {
        // The usual text, a run of glyphs, in one sweep over the row's records.
        if (putOff_.onRow(grid_.state().cursorRow)) landPutOff();
        // A put-off text on this row has landed by now; landing later, it could overwrite these
        // glyphs. One on another row can wait, as a glyph run stays within its row.
        grid_.writeGlyphRun(text);
        return;
    }
    // It may wrap, scroll, clear or move the cursor anywhere.
    landPutOff();
    grid_.writeTextByByte(text, endLine);
}

// False means nothing was done and the caller still has to write the text, as with bytes that are
// not plain glyphs. True means it is dealt with, which includes being discarded because of a
// pending error.
bool DisplaySurface::writeTextLater(std::string_view text) {
    if (!grid_.isGlyphRun(text)) return false;
    if (errors_.isPending()) return true;
    const std::int32_t row = grid_.state().cursorRow;
    const std::size_t first = grid_.cursorCell();
    // Left unwritten only when this text covers every cell of it.
    if (putOff_.active() && !putOff_.coveredBy(row, first, text.size())) landPutOff();
    // The colours are taken now, so a later change of foreground does not affect this text when it
    // lands.
    putOff_.put(row, first, text, grid_.colours());
    // Counted as written now: a row version taken from here on already
    // includes it.
    grid_.bumpRowVersion(row);
    // Later text must start where it would if this one were already written.
    grid_.moveCursorPastRun(text.size());
    return true;
}

// ---------------------------------------------------------------- graphics

void DisplaySurface::setPixel(int x, int y, int colour) {
    if (errors_.isPending()) return;
    // The put-off text is older than this pixel, so it must be drawn first or its cell would later
    // cover the pixel.
    landPutOffOnPixelRows(y, y);
    std::lock_guard lock(plane_.mutex());
    plot(x, y, lowNibble(colour));
    changeCount_.count();
}

void DisplaySurface::drawLine(int x1, int y1, int x2, int y2, int colour) {
    if (errors_.isPending()) return;
    // The end points may come in either vertical order, hence the minimum and maximum.
    landPutOffOnPixelRows(std::min(y1, y2), std::max(y1, y2));
    std::lock_guard lock(plane_.mutex());
    lineLocked(x1, y1, x2, y2, lowNibble(colour));
    changeCount_.count();
}

// The caller holds the plane's lock, has landed put-off text on these rows and counts the change
// afterwards. Example: (0,0) to (4,2) steps along x and plots (0,0), (1,1), (2,1), (3,2), (4,2),
// the halves at x = 1 and x = 3 rounding up.
void DisplaySurface::lineLocked(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    // Widened first, because the difference of two int coordinates may not fit an int.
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
    // Clips the step numbers, not the end points, so the visible part keeps exactly the pixels of
    // the whole line. From x = -100 to 50, first becomes 100. A line wholly outside along this
    // axis ends with first > last and draws nothing.
    if (direction > 0) {
        first = std::max(first, -major1);
        last = std::min(last, limit - 1 - major1);
    } else {
        first = std::max(first, major1 - (limit - 1));
        last = std::min(last, major1);
    }
    for (std::int64_t i = first; i <= last; ++i) {
        const std::int64_t major = major1 + direction * i;
        // A line of one point has no steps, and dividing by them would fail.
        const std::int64_t minor =
            steps == 0 ? minor1 : minorAtStep(minor1, minorSpan, i, steps);
        // Skips instead of stopping: a slanted line may still enter the surface at a later step.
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
    landPutOffOnPixelRows(std::min(y1, y2), std::max(y1, y2));
    std::lock_guard lock(plane_.mutex());
    // Neighbouring edges share their corner pixels, which is harmless in one colour. The box
    // counts as one change.
    lineLocked(x1, y1, x2, y1, c);
    lineLocked(x2, y1, x2, y2, c);
    lineLocked(x2, y2, x1, y2, c);
    lineLocked(x1, y2, x1, y1, c);
    changeCount_.count();
}

void DisplaySurface::fillBox(int x1, int y1, int x2, int y2, int colour) {
    if (errors_.isPending()) return;
    std::lock_guard lock(plane_.mutex());
    fillLocked(x1, y1, x2, y2, lowNibble(colour));
}

void DisplaySurface::fillLocked(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    // Opposite corners may come in any order, as ChartFrame passes the bottom before the top. A
    // box wholly off the surface leaves an empty range and returns below without counting a
    // change.
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kHeight - 1);
    if (left > right || top > bottom) return;
    // Both the put-off text and the recorded glyphs must reach the plane before the fill; painted
    // afterwards, they would show through it.
    landPutOff();
    grid_.paintAll();  // a fill may cover a cell only in part
    for (int y = top; y <= bottom; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(left);
        const auto width = static_cast<std::size_t>(right - left + 1);
        std::memset(plane_.indices() + at, colour, width);
        tracking_.markPixels(at, width);
    }
    grid_.forgetCells(left, top, right, bottom);
    changeCount_.count();
}

// Steps from (radius, 0) to (0, -radius), about one step per pixel of arc, and passes on the
// offsets needed for an unbroken outline. The radius must be at least 1, since 0 would give no
// steps to divide by. Radius 3 takes 5 steps and yields (3,0), (3,-1), (2,-2), (1,-3), (0,-3).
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
        // Turns the unit vector by one step using a single sine and cosine. Both new parts need
        // the old px and py, hence the temporaries.
        const double nextX = px * cosA + py * sinA;
        const double nextY = py * cosA - px * sinA;
        px = nextX;
        py = nextY;
    }
    // The loop plots only earlier candidates after its first step, so the end on the axis is still
    // due.
    plotOffset(previous);
}

void DisplaySurface::drawCircle(int x, int y, int radius, int colour) {
    if (errors_.isPending()) return;
    if (radius < 1) return;  // no outline to step along
    const std::uint8_t c = lowNibble(colour);
    // Computed in 64 bits because y plus or minus a large radius could overflow an int.
    landPutOffOnPixelRows(std::int64_t{y} - radius, std::int64_t{y} + radius);

    auto plotMirrored = [&](Offset o) {
        plot(x + o.dx, y + o.dy, c);
        plot(x - o.dx, y + o.dy, c);
        plot(x - o.dx, y - o.dy, c);
        plot(x + o.dx, y - o.dy, c);
    };
    // Radii beyond the table are walked anew on each call. Their mirrored points on the axes are
    // plotted twice, to no effect.
    if (radius >= static_cast<int>(circleOutlines_.size())) {
        std::lock_guard lock(plane_.mutex());
        walkCircleQuarter(radius, plotMirrored);
        changeCount_.count();
        return;
    }
    // Fetched before locking, so building an outline for the first time does not hold up the
    // reader.
    const std::vector<Offset>& offsets = outline(radius);
    std::lock_guard lock(plane_.mutex());
    for (const Offset o : offsets) plot(x + o.dx, y + o.dy, c);
    changeCount_.count();
}

const std::vector<DisplaySurface::Offset>& DisplaySurface::outline(int radius) {
    // The small radii keep their outline: the quarter mirrored four ways,
    // each pixel once (the four mirrors of an offset on an axis coincide).
    // Every pixel takes the same colour, so the order does not matter.
    std::vector<Offset>& offsets = circleOutlines_[static_cast<std::size_t>(radius)];
    // Empty means not built yet; a built outline has at least its axis points. Radius 3 gives 16
    // pixels: two for each of the 2 axis offsets, four for each of the other 3.
    if (offsets.empty()) {
        walkCircleQuarter(radius, [&](Offset o) {
            for (const Offset m : {Offset{o.dx, o.dy}, Offset{-o.dx, o.dy}, Offset{-o.dx, -o.dy}, Offset{o.dx, -o.dy}}) {
                const bool seen = std::any_of(offsets.begin(), offsets.end(),
                                              [&](Offset p) { return p.dx == m.dx && p.dy == m.dy; });
                if (!seen) offsets.push_back(m);
            }
        });
    }
    return offsets;
}

// Centre plus the outlines of radius 3, 2 and 1, without repeats: 1 + 16 + 12 + 4 = 33 offsets,
// built on first use.
const std::vector<DisplaySurface::Offset>& DisplaySurface::dotOffsets() {
    if (dotOffsets_.empty()) {
        dotOffsets_.push_back(Offset{0, 0});
        for (const int radius : {3, 2, 1}) {
            for (const Offset o : outline(radius)) {
                const bool seen = std::any_of(dotOffsets_.begin(), dotOffsets_.end(),
                                              [&](Offset p) { return p.dx == o.dx && p.dy == o.dy; });
                if (!seen) dotOffsets_.push_back(o);
            }
        }
    }
    return dotOffsets_;
}

void DisplaySurface::makeDotRows() {
    // A dot is seven pixels wide and a mask holds eight bytes, so it fits at two positions: window
    // 0 starts it at the first byte, window 1 at the second.
    for (int window = 0; window < 2; ++window) {
        std::array<std::array<std::uint8_t, 8>, 2 * kDotRadius + 1> bytes{};
        for (const Offset o : dotOffsets()) bytes[static_cast<std::size_t>(o.dy + kDotRadius)][static_cast<std::size_t>(o.dx + kDotRadius + window)] = 0xFF;
        // Copying bytes keeps their order in memory, so a mask lines up with eight neighbouring
        // plane bytes whatever the machine's endianness.
        for (std::size_t i = 0; i < bytes.size(); ++i) std::memcpy(&dotRows_.masks[static_cast<std::size_t>(window)][i], bytes[i].data(), 8);
    }
    dotRowsMade_ = true;
}

// ---------------------------------------------------------------- reading

void DisplaySurface::snapshot(std::vector<std::uint8_t>& rgb) const {
    // Recorded glyphs are painted for the picture, but a put-off text is not landed here, unlike
    // in pixel and copyIndexPlane.
    plane_.snapshot(rgb, [this] { grid_.paintAll(); });
}

std::uint8_t DisplaySurface::pixel(int x, int y) const {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return 0;
    // Text rows count from 1, while the cell index below counts from 0. Painting that one cell
    // suffices to read one pixel.
    if (putOff_.onRow(y / kCellHeight + 1)) landPutOff();
    std::lock_guard lock(plane_.mutex());
    grid_.paintCell(static_cast<std::size_t>((y / kCellHeight) * kColumns + x / kCellWidth));
    return plane_.indices()[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
}

std::array<std::uint8_t, 3> DisplaySurface::paletteEntry(int index) const {
    if (index < 0 || index > 15) return {0, 0, 0};
    std::lock_guard lock(plane_.mutex());
    return plane_.palette()[static_cast<std::size_t>(index)];
}

void DisplaySurface::copyIndexPlane(std::vector<std::uint8_t>& indices) const {
    landPutOff();
    std::lock_guard lock(plane_.mutex());
    grid_.paintAll();
    indices = plane_.indexPlane();
}

// ---------------------------------------------------------------- resuming

void DisplaySurface::saveState(State& state) const {
    // This also lands the put-off text, so the saved pixels agree with the saved cursor, which has
    // already moved past it.
    copyIndexPlane(state.pixels);
    saveTextState(state);
}

// Leaves state.pixels untouched and does not land put-off text.
void DisplaySurface::saveTextState(State& state) const {
    {
        std::lock_guard lock(plane_.mutex());
        state.palette = plane_.palette();
    }
    state.text = grid_.state();
}

void DisplaySurface::startTracking() {
    landPutOff();  // drawn before the tracking began
    tracking_.start();
}

void DisplaySurface::resumeTracking(const Changes& changes) {
    landPutOff();
    tracking_.resume(changes);
}

void DisplaySurface::overlay(const State& state, const Changes& changes) {
    landPutOff();
    {
        std::lock_guard lock(plane_.mutex());
        // Older glyphs go into the plane first, so they cannot be painted over the restored pixels
        // later. A pending error does not prevent the overlay.
        grid_.paintAll();
        ResumeTracking::overlayPixels(plane_.indices(), state.pixels, changes);
        plane_.palette() = state.palette;
        changeCount_.count();
    }
    grid_.restore(state.text);
}

}  // namespace kestrel
