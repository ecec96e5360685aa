/*
 * Keeps a single run by copying its bytes, so a second put overwrites one that has not landed yet.
 */
#include "display/PutOffText.h"

#include <cstring>

namespace kestrel {

void PutOffText::put(std::int32_t row, std::size_t first, std::string_view glyphs, TextGrid::CellRecord colours) {
    active_ = true;
    row_ = row;
    first_ = first;
    length_ = glyphs.size();
    colours_ = colours;
    std::memcpy(glyphs_.data(), glyphs.data(), glyphs.size());
}

}  // namespace kestrel
