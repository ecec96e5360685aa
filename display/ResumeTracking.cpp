/*
 * Keeps the marks of what drawing has set and copies just those pixels from a saved plane onto
 * another. Both mark arrays get their full size before tracking_ is set, as the marking calls
 * index them unchecked.
 */
#include "display/ResumeTracking.h"

#include "display/PixelPlane.h"
#include "display/TextGrid.h"

namespace kestrel {

void ResumeTracking::start() {
    changes_.cells.assign(static_cast<std::size_t>(TextGrid::kColumns) * TextGrid::kRows, 0);
    changes_.pixels.assign(PixelPlane::kPixelCount, 0);
    changes_.usedSurface = false;
    tracking_ = true;
}

void ResumeTracking::resume(const Changes& changes) {
    changes_ = changes;
    tracking_ = true;
}

void ResumeTracking::overlayPixels(std::uint8_t* indices, const std::vector<std::uint8_t>& from, const Changes& changes) {
    constexpr std::size_t kWidth = PixelPlane::kWidth;
    for (std::size_t cell = 0; cell < changes.cells.size(); ++cell) {
        if (changes.cells[cell] == 0) continue;
        // Cell 81 is column 1 of text row 1, both from 0, so first is kTextRowBytes + 8.
        const std::size_t first = (cell / TextGrid::kColumns) * TextGrid::kTextRowBytes + (cell % TextGrid::kColumns) * TextGrid::kCellWidth;
        for (std::size_t y = 0; y < TextGrid::kCellHeight; ++y) {
            std::memcpy(indices + first + y * kWidth, from.data() + first + y * kWidth, TextGrid::kCellWidth);
        }
    }
    for (std::size_t at = 0; at < changes.pixels.size(); ++at) {
        if (changes.pixels[at] != 0) indices[at] = from[at];
    }
}

}  // namespace kestrel
