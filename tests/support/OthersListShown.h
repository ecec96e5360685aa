// The others list of a pass with the fast paths against the plain pass's
// (SpotPlotter::othersList): the same text, or, once the list is long
// enough to fill rows 26 to 29 (224 characters), the plain list's start:
// the fast list stops growing there, as nothing beyond it ever shows.
#pragma once

#include <cstddef>
#include <string>

namespace kestrel::testing {

inline constexpr std::size_t kOthersListShown = 224;

inline bool othersListAgrees(const std::string& fast, const std::string& plain) {
    if (fast == plain) return true;
    return fast.size() >= kOthersListShown && fast.size() < plain.size() && plain.compare(0, fast.size(), fast) == 0;
}

}  // namespace kestrel::testing
