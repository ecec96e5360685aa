// PutOffText: one run of glyphs whose writing is put off, for a text the
// caller is about to write over: the latest-spot field, which every record
// of a pass rewrites, costs one write instead of one a record.
//
// The cursor moves and the row's version changes when the text is put off;
// the glyphs reach the grid (land) before the control thread could tell the
// difference: before a pixel, line or circle touches the row
// (reachesPixelRows), before any fill, any text on the row (onRow) or any
// text that is not a run of glyphs on one row, before a pixel of the row is
// read or the index plane copied, and at settle, which the step runner runs
// before every event check. A clear drops it with everything else. A
// snapshot, taken on another thread, may show the row without it: a
// picture presented while a pass runs may show the field some records
// behind the spots already drawn (with a run of records of the usual
// shape, SpotPlotter::QuickRun, up to a block of the log behind), until
// the next event check or the end of the pass.
//
// Control thread only. A text put off before an error is raised is still
// landed: that write was accepted then, and the report must show it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "display/TextGrid.h"

namespace kestrel {

class PutOffText {
public:
    bool active() const { return active_; }
    bool onRow(std::int32_t row) const { return active_ && row_ == row; }
    // Whether drawing over the pixel rows top..bottom reaches it.
    bool reachesPixelRows(std::int64_t top, std::int64_t bottom) const {
        const std::int64_t rowTop = std::int64_t{row_ - 1} * TextGrid::kCellHeight;
        return active_ && top < rowTop + TextGrid::kCellHeight && bottom >= rowTop;
    }
    // Whether a run of `length` glyphs from cell `first` of `row` covers
    // every cell of it, so that it need not land first.
    bool coveredBy(std::int32_t row, std::size_t first, std::size_t length) const {
        return row_ == row && first <= first_ && first + length >= first_ + length_;
    }

    // Puts off `glyphs` (at most a row) at cell `first` of `row`.
    void put(std::int32_t row, std::size_t first, std::string_view glyphs, TextGrid::CellRecord colours);
    // Writes it into the grid, if there is one.
    void land(TextGrid& grid) {
        if (!active_) return;
        active_ = false;
        grid.recordGlyphs(first_, std::string_view(glyphs_.data(), length_), colours_);
    }
    void drop() { active_ = false; }

private:
    bool active_ = false;
    std::int32_t row_ = 0;
    std::size_t first_ = 0;
    std::size_t length_ = 0;
    TextGrid::CellRecord colours_ = 0;
    std::array<char, TextGrid::kColumns> glyphs_{};
};

}  // namespace kestrel
