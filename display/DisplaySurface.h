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
// Every operation except snapshot() does nothing while an error is pending.
// Out-of-range indices, rows and columns raise error 5; drawing off the
// surface is clipped silently. A colour argument stores its low four bits.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "app/ErrorState.h"
#include "platform/Platform.h"

namespace kestrel {

class DisplaySurface {
public:
    static constexpr int kWidth = 640, kHeight = 480, kColumns = 80, kRows = 30;
    static constexpr int kCellWidth = 8, kCellHeight = 16;

    // clock: code 7 inside a text pauses the caller 250 ms through clock.sleepMs.
    DisplaySurface(ErrorState& errors, platform::Clock& clock);

    void selectMode();
    void clear();
    void setPaletteEntry(std::int32_t index, std::int64_t value);
    void setForeground(std::int32_t index);
    void locate(std::int32_t row, std::int32_t column);
    void setTextView(std::int32_t top, std::int32_t bottom);
    void writeText(std::string_view text, bool endLine);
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

private:
    // What a text cell is known to show, so that writing the same glyph in
    // the same colours again costs nothing. Any other drawing into the cell
    // forgets it.
    struct CellRecord {
        std::uint8_t glyph = 0;
        std::uint8_t foreground = 0;
        std::uint8_t background = 0;
        bool valid = false;
    };

    // All below run with mutex_ held.
    void resetState();
    void clearLocked();
    void plot(int x, int y, std::uint8_t colour);
    void lineLocked(int x1, int y1, int x2, int y2, std::uint8_t colour);
    void fillLocked(int x1, int y1, int x2, int y2, std::uint8_t colour);
    void forgetCells(int x1, int y1, int x2, int y2);
    void paintGlyph(std::uint8_t code);
    // Draws one glyph at the cursor and advances; true when it wrapped with
    // a line break.
    bool writeGlyph(std::uint8_t code, bool lastByte, bool endLine);
    void lineBreak();
    void scrollView();

    ErrorState& errors_;
    platform::Clock& clock_;

    mutable std::mutex mutex_;
    std::vector<std::uint8_t> pixels_;               // guarded by mutex_
    std::array<std::array<std::uint8_t, 3>, 16> palette_{};  // guarded by mutex_
    std::array<CellRecord, kColumns * kRows> cells_{};

    // Text state: control thread only.
    std::uint8_t foreground_ = 15;
    std::uint8_t background_ = 0;
    std::int32_t cursorRow_ = 1;
    std::int32_t cursorColumn_ = 1;
    std::int32_t viewTop_ = 1;
    std::int32_t viewBottom_ = 29;
    bool lineBreakPending_ = false;

    std::atomic<bool> modeSelected_{false};
};

}  // namespace kestrel
