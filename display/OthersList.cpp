/*
 * Keeps a growing string searchable by extending its indexes with each appended stretch. New bytes
 * mark the tables of short windows and put the start of each 4-byte window on a hash chain. A
 * query of one to three bytes reads a table; a longer one tries the set of found texts, then the
 * chains, and a hit joins the set. Chains and set hold offsets into text_, so they survive its
 * reallocation but must be reset whenever the text is replaced.
 */
#include "display/OthersList.h"

#include <algorithm>
#include <cstring>

#include "text/TextConversions.h"

namespace kestrel {

namespace {

constexpr int kHeadBits = 18;
constexpr std::size_t kTrigramCount = std::size_t{1} << 24;
// Must be a power of two: slots are picked with size - 1 as a mask, and doubling keeps that true.
constexpr std::size_t kFirstKnownSlots = 1024;
// Positions are 32-bit; a list this long (never met in practice) is
// searched plainly for the rest of the pass.
constexpr std::size_t kLongestIndexed = 0xFFFFFFF0u;

std::uint32_t load4(const char* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t bucketOf(std::uint32_t window) { return (window * 0x9E3779B1u) >> (32 - kHeadBits); }


// Without the unsigned cast, a byte of 0x80 or above could become a huge index where char is
// signed.
std::size_t byteAt(const std::string& s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

}  // namespace

// Equal hashes prove nothing, so isKnown still compares the text. The upper half is returned
// because multiplication carries the input's differences upward.
std::uint32_t OthersList::hashOf(std::string_view text) {
    std::uint64_t head = 0;
    const std::size_t inHead = std::min<std::size_t>(text.size(), 8);
    for (std::size_t i = 0; i < inHead; ++i) head |= std::uint64_t{static_cast<std::uint8_t>(text[i])} << (8 * i);
    std::uint64_t h = (head ^ (std::uint64_t{text.size()} << 59)) * 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = inHead; i < text.size(); ++i) h = (h ^ static_cast<std::uint8_t>(text[i])) * 0x100000001B3ULL;
    return static_cast<std::uint32_t>(h >> 32);
}

OthersList::OthersList(Search search) : mode_(search) { clear(); }

void OthersList::clear() {
    text_.clear();
    // Plain mode leaves every table empty, so the indexed paths must not run in it.
    if (mode_ == Search::Plain) return;
    head_.assign(std::size_t{1} << kHeadBits, kNone);
    bytes_.assign(256, false);
    pairs_.assign(65536, false);
    // trigramsOn_ outlives a clear: after the first 3-byte query, later passes keep this table up
    // to date as the list grows.
    if (trigramsOn_) trigrams_.assign(kTrigramCount, false);
    if (known_.empty()) known_.resize(kFirstKnownSlots);
    std::fill(known_.begin(), known_.end(), Known{});
    knownCount_ = 0;
}

void OthersList::assign(std::string_view text) {
    clear();
    text_.assign(text);
    if (mode_ == Search::Plain || text_.size() > kLongestIndexed) return;
    indexFrom(0);
}

void OthersList::appendEntry(std::string_view call) {
    const std::size_t oldSize = text_.size();
    text_.append(call);
    text_.push_back(' ');
    if (mode_ == Search::Plain || text_.size() > kLongestIndexed) return;
    indexFrom(oldSize);
    // Shorter calls are answered from the window tables, which never consult the set.
    if (call.size() >= 4) {
        remember(static_cast<std::uint32_t>(oldSize), static_cast<std::uint32_t>(call.size()), hashOf(call));
    }
}

bool OthersList::contains(std::string_view sought) {
    if (mode_ == Search::Plain || text_.size() > kLongestIndexed) return findText(text_, sought) != 0;
    // findText's own edges: nothing is found in an empty list, an empty
    // text is found at the start of any other.
    if (text_.empty()) return false;
    if (sought.empty()) return true;
    if (sought.size() > text_.size()) return false;
    switch (sought.size()) {
        case 1:
            return bytes_[static_cast<std::uint8_t>(sought[0])];
        case 2:
            return pairs_[(std::size_t{static_cast<std::uint8_t>(sought[0])} << 8) | static_cast<std::uint8_t>(sought[1])];
        case 3: {
            if (!trigramsOn_) {
                trigramsOn_ = true;
                trigrams_.assign(kTrigramCount, false);
                // Catches up on the text already present; from here on indexFrom adds the new
                // windows.
                for (std::size_t i = 2; i < text_.size(); ++i) indexTrigram(i);
            }
            return trigrams_[(std::size_t{static_cast<std::uint8_t>(sought[0])} << 16) |
                             (std::size_t{static_cast<std::uint8_t>(sought[1])} << 8) | static_cast<std::uint8_t>(sought[2])];
        }
        default:
            break;
    }
    const std::uint32_t hash = hashOf(sought);
    if (isKnown(sought, hash)) return true;
    const std::uint32_t position = positionOf(sought);
    if (position == kNone) return false;
    // Found once, found for the rest of the pass: the list only grows.
    remember(position, static_cast<std::uint32_t>(sought.size()), hash);
    return true;
}

void OthersList::indexTrigram(std::size_t at) {
    trigrams_[(byteAt(text_, at - 2) << 16) | (byteAt(text_, at - 1) << 8) | byteAt(text_, at)] = true;
}

void OthersList::indexFrom(std::size_t oldSize) {
    const std::size_t size = text_.size();
    if (next_.size() < size) {
        // The room doubles, but only entries in use are written: room never
        // touched costs no memory, which a list of 10^5 calls notices.
        if (next_.capacity() < size) next_.reserve(std::max(size, 2 * next_.capacity()));
        next_.resize(size);
    }
    // Windows are taken by their last byte, so those straddling the old end are included. With
    // "AB1C " (5 bytes) extended by "D2E ", i = 5 indexes "1C D" from start 2.
    for (std::size_t i = oldSize; i < size; ++i) {
        bytes_[byteAt(text_, i)] = true;
        if (i >= 1) pairs_[(byteAt(text_, i - 1) << 8) | byteAt(text_, i)] = true;
        if (trigramsOn_ && i >= 2) indexTrigram(i);
        if (i >= 3) {
            const std::size_t start = i - 3;
            const std::uint32_t bucket = bucketOf(load4(text_.data() + start));
            // Link before replacing the head, or the older starts in the bucket are lost. This
            // also overwrites values left from before a clear.
            next_[start] = head_[bucket];
            head_[bucket] = static_cast<std::uint32_t>(start);
        }
    }
}

// Needs at least four bytes in sought, which contains ensures. The latest occurrence is returned.
std::uint32_t OthersList::positionOf(std::string_view sought) const {
    const std::uint32_t window = load4(sought.data());
    const std::size_t size = text_.size();
    for (std::uint32_t p = head_[bucketOf(window)]; p != kNone; p = next_[p]) {
        // Different windows can share a bucket, and a longer text may run past the end of the
        // list.
        if (load4(text_.data() + p) != window || p + sought.size() > size) continue;
        if (std::memcmp(text_.data() + p + 4, sought.data() + 4, sought.size() - 4) == 0) return p;
    }
    return kNone;
}

bool OthersList::isKnown(std::string_view sought, std::uint32_t hash) const {
    const std::size_t mask = known_.size() - 1;
    // Ends because remember keeps at least half the slots empty. Probing wraps from the last slot
    // to slot 0.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Known& k = known_[i];
        if (k.position == kNone) return false;
        if (k.hash == hash && k.length == sought.size() && textEquals(std::string_view(text_).substr(k.position, k.length), sought)) {
            return true;
        }
    }
}

void OthersList::remember(std::uint32_t position, std::uint32_t length, std::uint32_t hash) {
    // With 1024 slots, 512 entries fit; the 513th gives 1026 > 1024 and doubles the table first.
    if ((knownCount_ + 1) * 2 > known_.size()) {
        std::vector<Known> old(known_.size() * 2);
        old.swap(known_);
        knownCount_ = 0;
        // Slots depend on the mask, so every entry is placed anew, using its stored hash. These
        // nested calls cannot grow the table again.
        for (const Known& k : old) {
            if (k.position != kNone) remember(k.position, k.length, k.hash);
        }
    }
    const std::size_t mask = known_.size() - 1;
    std::size_t i = hash & mask;
    while (known_[i].position != kNone) i = (i + 1) & mask;
    known_[i] = Known{hash, position, length};
    ++knownCount_;
}

}  // namespace kestrel
