// ResumeTracking: which pixels the drawing operations have set since
// tracking began, and whether one of them used what the surface showed, for
// a refresh pass that resumes where an earlier one stood.
//
// A scroll moves pixels and a new palette changes what every pixel shows;
// otherwise a pixel's new value never depends on its old one, so what a
// stretch of drawing leaves is what it was drawn over with the pixels it
// set taken from its end (overlayPixels).
//
// Control thread only. The marks cost one test of a flag while tracking is
// off, which it is outside a resumable pass.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kestrel {

class ResumeTracking {
public:
    struct Changes {
        std::vector<std::uint8_t> cells;   // per text cell: 1 when all its pixels were set
        std::vector<std::uint8_t> pixels;  // per pixel: 1 when it was set
        bool usedSurface = false;

        bool operator==(const Changes&) const = default;
    };

    // Tracks from none; from `changes`; no more.
    void start();
    void resume(const Changes& changes);
    void stop() { tracking_ = false; }
    bool tracking() const { return tracking_; }
    const Changes& changes() const { return changes_; }

    void markCell(std::size_t cell) {
        if (tracking_) changes_.cells[cell] = 1;
    }
    void markCells(std::size_t first, std::size_t count) {
        if (tracking_) std::fill_n(changes_.cells.begin() + static_cast<std::ptrdiff_t>(first), count, std::uint8_t{1});
    }
    void markAllCells() {
        if (tracking_) std::fill(changes_.cells.begin(), changes_.cells.end(), std::uint8_t{1});
    }
    void markPixel(std::size_t at) {
        if (tracking_) changes_.pixels[at] = 1;
    }
    // While tracking: the per-pixel marks (1 for a pixel set), to set
    // straight through.
    std::uint8_t* pixelMarks() { return changes_.pixels.data(); }
    // The pixels of the eight from `at` whose bytes `mask` (loaded from
    // bytes as the plane's are) selects.
    void markPixelsMasked(std::size_t at, std::uint64_t mask) {
        if (!tracking_) return;
        std::uint64_t marks = 0;
        std::memcpy(&marks, changes_.pixels.data() + at, sizeof marks);
        marks |= mask & 0x0101010101010101ULL;
        std::memcpy(changes_.pixels.data() + at, &marks, sizeof marks);
    }
    void markPixels(std::size_t at, std::size_t count) {
        if (tracking_) std::memset(changes_.pixels.data() + at, 1, count);
    }
    void markUsedSurface() {
        if (tracking_) changes_.usedSurface = true;
    }

    // Copies into `indices` (a 640x480 plane) from `from` the pixels that
    // `changes` marks.
    static void overlayPixels(std::uint8_t* indices, const std::vector<std::uint8_t>& from, const Changes& changes);

private:
    bool tracking_ = false;
    Changes changes_;
};

}  // namespace kestrel
