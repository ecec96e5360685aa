/*
 * Hashes a file's bytes in order and in blocks, keeping the hashes instead of the bytes. bytesRead
 * drops what was already hashed and hands the rest to take, which stores a hash for each filled
 * block and starts the next. mark copies these results out, and verify rebuilds them from the file
 * through the same take, so both sides cut blocks at the same offsets.
 */
#include "input/LogFingerprint.h"

#include <algorithm>
#include <utility>

// Header only: the same code serves the native and the cross build.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace kestrel {

struct LogFingerprint::HashState {
    XXH3_state_t xxh;
};

LogFingerprint::LogFingerprint() : state_(std::make_unique<HashState>()) { reset(); }

LogFingerprint::~LogFingerprint() = default;

void LogFingerprint::reset() {
    XXH3_64bits_reset(&state_->xxh);
    length_ = 0;
    blocks_.clear();
    broken_ = false;
}

void LogFingerprint::bytesRead(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
    if (broken_) return;
    if (offset > length_) {
        broken_ = true;  // a gap: what follows cannot be vouched for
        return;
    }
    // Bytes below length_ must not be hashed twice: with length_ 100, a run of 50 at offset 80 has
    // 20 seen, and only its last 30 go on.
    const std::uint64_t seen = length_ - offset;
    if (seen >= count) return;
    take(bytes + seen, count - static_cast<std::size_t>(seen));
}

void LogFingerprint::take(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const std::size_t room = kBlockSize - static_cast<std::size_t>(length_ % kBlockSize);
        const std::size_t part = std::min(room, count);
        XXH3_64bits_update(&state_->xxh, bytes, part);
        length_ += part;
        bytes += part;
        count -= part;
        if (part == room) {
            blocks_.push_back(XXH3_64bits_digest(&state_->xxh));
            // Taking a digest leaves the state as it was; without this reset the next block's hash
            // would cover this block too.
            XXH3_64bits_reset(&state_->xxh);
        }
    }
}

LogFingerprint::Mark LogFingerprint::mark() const {
    return Mark{length_, blocks_, XXH3_64bits_digest(&state_->xxh)};
}

void LogFingerprint::swap(LogFingerprint& other) noexcept {
    std::swap(state_, other.state_);
    std::swap(length_, other.length_);
    std::swap(blocks_, other.blocks_);
    std::swap(broken_, other.broken_);
}

bool LogFingerprint::verify(platform::File& file, const Mark& mark) {
    reset();
    std::vector<std::uint8_t> buffer(kBlockSize);
    while (length_ < mark.length) {
        // Ends at the block's end or the mark's, whichever comes first, so the buffer can hold it
        // and one take fills at most one block.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize - length_ % kBlockSize, mark.length - length_));
        std::size_t got = 0;
        if (file.readAt(length_, buffer.data(), want, got) != platform::ReadFailure::None || got != want) break;
        const std::size_t wholeBlocks = blocks_.size();
        take(buffer.data(), got);
        if (blocks_.size() > wholeBlocks && blocks_.back() != mark.blocks[wholeBlocks]) break;
    }
    if (length_ == mark.length && blocks_.size() == mark.blocks.size() &&
        XXH3_64bits_digest(&state_->xxh) == mark.tail) {
        return true;
    }
    reset();
    return false;
}

}  // namespace kestrel
