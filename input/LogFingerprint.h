// LogFingerprint: proves that the first bytes of a file are still the ones
// an earlier pass read, without keeping those bytes.
//
// The bytes are hashed in blocks of kBlockSize from offset 0 (xxHash's
// XXH3, 64 bits), fed as the item reader takes them from the file. A Mark
// holds the hashes of the bytes seen up to some length: every whole block
// and the part of the last one. verify() reads that many bytes of the file
// again and tells whether each block hashes as marked. Size and
// modification time prove nothing (an editor can rewrite the middle of a
// log without changing either), so only the bytes count.
//
// A run of bytes that leaves a gap after those already seen breaks the
// fingerprint: it then covers what it had, and a mark of it says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "input/ItemReader.h"
#include "platform/Platform.h"

namespace kestrel {

class LogFingerprint final : public ReadObserver {
public:
    static constexpr std::size_t kBlockSize = 1 << 20;

    struct Mark {
        std::uint64_t length = 0;           // bytes covered, from offset 0
        std::vector<std::uint64_t> blocks;  // hash of each whole block
        std::uint64_t tail = 0;             // hash of the bytes after them
    };

    LogFingerprint();
    ~LogFingerprint() override;
    LogFingerprint(const LogFingerprint&) = delete;
    LogFingerprint& operator=(const LogFingerprint&) = delete;

    // Covers nothing again.
    void reset();
    void bytesRead(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override;

    std::uint64_t length() const { return length_; }
    Mark mark() const;

    // Reads the first mark.length bytes of `file` and compares them, block
    // by block, with the mark; stops at the first block that differs. On
    // success this fingerprint covers exactly those bytes, ready to be fed
    // on; on failure it is reset.
    bool verify(platform::File& file, const Mark& mark);

    void swap(LogFingerprint& other) noexcept;

private:
    void take(const std::uint8_t* bytes, std::size_t count);

    struct HashState;
    std::unique_ptr<HashState> state_;  // of the block being filled
    std::uint64_t length_ = 0;
    std::vector<std::uint64_t> blocks_;
    bool broken_ = false;
};

}  // namespace kestrel
