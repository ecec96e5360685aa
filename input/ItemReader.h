// ItemReader: numbered channels that read comma- and line-separated items
// from the two input files (the setup file and the spot log).
//
// Each read consumes exactly one item and the separator that ends it; a line
// end (CR, LF, CR LF or LF CR) separates like a comma. Byte 26 is the end
// mark: it ends the file wherever it stands and is never consumed, so every
// later read meets it again. Bytes are taken as they stand (no code page, no
// line-end translation); a text item may hold byte 0.
//
// Failures raise numbered errors through ErrorState and return at once.
// While an error is pending, open, readText, readInteger16 and close do
// nothing, which is what makes a read statement of several items stop at its
// first failing item. atEnd has no such guard.
//
// What a target holds after its own read failed: a text target becomes empty
// on 62 and is unchanged on any other error; an integer target becomes 0 on
// every error its read raises. A read skipped because of a pending error
// leaves its target unchanged.
//
// The file is read in blocks (64 KiB), not byte by byte from the operating
// system. Running out of buffered bytes always asks the file again, and an
// end test made then asks the file's size at that moment, so bytes another
// program appended meanwhile are read in the same pass. While unread bytes
// of a block are buffered, though, neither a read nor the end test asks
// the file: the bytes are known to lie below its size as it was when the
// block was read. A log that its writer empties or cuts shorter while a
// pass reads it is therefore read on from the bytes already buffered, up to
// the end of that block (about 3,000 records of a decoder's log, or 5,000
// of 13 bytes); the next read then finds the file shorter, meets its end,
// and the record it was reading is cut short (62 at statement 242). The
// next refresh pass reads the log as it then is. (Asking the file's size
// at every end test would cost a system call for every record.) Once a
// read has met the end of the file, the channel stays at its end until it
// is closed: the rest of a record that the writer is still appending is
// then cut short (62) instead of being read from later bytes out of step,
// and the next pass reads it whole.
//
// Only the control thread uses a reader, except closeAll, which the stop
// watcher calls once the control thread has parked.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorState.h"
#include "platform/Platform.h"

namespace kestrel {

// Sees every run of bytes a reader takes from a file (the first block at
// the open, then each refill), with its offset in the file. Runs may
// overlap the bytes seen before; they never skip any.
class ReadObserver {
public:
    virtual ~ReadObserver() = default;
    virtual void bytesRead(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) = 0;
};

class ItemReader {
public:
    static constexpr std::size_t kDefaultBlockSize = 64 * 1024;

    // blockSize: bytes asked of the file at a time (1 reads byte by byte, as
    // tests that compare with the buffered reader do).
    ItemReader(ErrorState& errors, platform::Files& files, std::size_t blockSize = kDefaultBlockSize);

    // 52: channel below 1; 55: channel already open; 76/70/68/53 by why the
    // operating system refused the file; 64 when the path names a device,
    // pipe or socket rather than a file (the channel is not opened); 70/75
    // when the first byte cannot be read (the channel then stays open).
    void open(const std::string& path, std::int32_t channel);
    // 52 channel not open, 62 the item would begin at the end, 70/75 read
    // failure.
    void readText(std::int32_t channel, std::string& target) {
        // Inline, so that the usual item of the channel read last costs the
        // pass no call but the buffered attempt's.
        if (errors_.isPending()) return;
        Channel* const ch = channelForRead(channel);
        if (ch == nullptr) return;
        if (!readTextBuffered(*ch, target)) readTextByByte(*ch, target);
    }
    // As readText, plus 6 (Overflow) for values or digit counts out of range.
    void readInteger16(std::int32_t channel, std::int16_t& target) {
        if (errors_.isPending()) return;
        Channel* const ch = channelForRead(channel);
        if (ch == nullptr) {
            target = 0;
            return;
        }
        if (!readInteger16Buffered(*ch, target)) readInteger16ByByte(*ch, target);
    }
    // True when the position is at or past the file's current size, or a
    // read has met the end. 52 (and true) for a channel that is not open.
    // While unread bytes are buffered the answer is false without asking
    // the file (see above: a file cut shorter meanwhile is noticed at the
    // end of the block).
    bool atEnd(std::int32_t channel) {
        // Unread buffered bytes lie below the file's size: the usual answer
        // needs neither a call nor the operating system.
        const Channel* const ch = lastChannel(channel);
        if (ch != nullptr && !ch->endMet && hasUnreadBytes(*ch)) return false;
        return atEndChecked(channel);
    }
    // Closes the channel if it is open; nothing otherwise.
    void close(std::int32_t channel);
    // Closes every channel, pending error or not.
    void closeAll();

    bool isOpen(std::int32_t channel) const { return channels_.count(channel) != 0; }

    // For a pass that resumes where an earlier one stood (control thread).
    // The offset of the next byte to read; 0 for a channel that is not open.
    std::uint64_t position(std::int32_t channel) const {
        // Asked after every record: the channel read last needs no lookup.
        const Channel* const ch = lastChannel(channel);
        return ch != nullptr ? ch->position : positionInMap(channel);
    }
    // Moves an open channel to `offset` with nothing buffered, as if every
    // byte before it had just been read. Nothing for a channel not open.
    void seek(std::int32_t channel, std::uint64_t offset);
    // The file open on the channel, for reading it again without moving the
    // channel; nullptr for a channel not open.
    platform::File* fileOf(std::int32_t channel) const;
    // True when a read on the open channel has met the end (of the file, or
    // the end mark) and the channel stays there; seek does not carry this.
    bool hasMetEnd(std::int32_t channel) const;
    // Every read of a file from now on is shown to `observer` (nullptr: none).
    void observeReads(ReadObserver* observer) { observer_ = observer; }

    // For a fast path that takes whole items from the buffered bytes (see
    // input/UsualRecord.h): the unread buffered bytes of the open channel,
    // [first, end), first at offset `position` of the file. Empty (first
    // nullptr) when the channel is not open, nothing is buffered, or a read
    // has met the end.
    struct Unread {
        const std::uint8_t* first = nullptr;
        const std::uint8_t* end = nullptr;
        std::uint64_t position = 0;
    };
    Unread unread(std::int32_t channel) const {
        const Channel* const ch = lastChannel(channel);
        if (ch == nullptr || ch->endMet || !hasUnreadBytes(*ch)) return {};
        return {nextByte(*ch), bufferEnd(*ch), ch->position};
    }
    // Moves the channel past `count` of those bytes, as reading them item by
    // item would, which the caller has made sure raises no error and meets
    // no end (no end mark among them or right after them).
    void skipUnread(std::int32_t channel, std::size_t count) {
        Channel* const ch = lastChannel(channel);
        if (ch != nullptr) ch->position += count;
    }

private:
    struct Channel {
        std::unique_ptr<platform::File> file;
        std::uint64_t position = 0;  // offset of the next byte to read
        bool endMet = false;  // a read has met the end: it stays there until closed
        // Bytes of the file from offset bufferStart, as last read.
        std::vector<std::uint8_t> buffer;
        std::uint64_t bufferStart = 0;
        std::size_t bufferLength = 0;
    };

    // What fetching a byte gives.
    enum class Fetch { Byte, End, Failure };

    // True when the byte at the position is buffered (and so lies below the
    // file's size): the one test of the buffer's window.
    static bool hasUnreadBytes(const Channel& ch) {
        return ch.position >= ch.bufferStart && ch.position - ch.bufferStart < ch.bufferLength;
    }
    // The buffered byte at the position (hasUnreadBytes), and the end of the
    // buffered bytes.
    static const std::uint8_t* nextByte(const Channel& ch) {
        return ch.buffer.data() + (ch.position - ch.bufferStart);
    }
    static const std::uint8_t* bufferEnd(const Channel& ch) { return ch.buffer.data() + ch.bufferLength; }

    // The open channel, or nullptr. The last one found is kept: a pass asks
    // for the same channel five times a record.
    Channel* findChannel(std::int32_t channel) {
        Channel* const last = lastChannel(channel);
        return last != nullptr ? last : findChannelInMap(channel);
    }
    // The channel found last when it is `channel`; nullptr otherwise.
    Channel* lastChannel(std::int32_t channel) const { return lastFound_ == channel ? lastFoundChannel_ : nullptr; }
    Channel* findChannelInMap(std::int32_t channel);
    std::uint64_t positionInMap(std::int32_t channel) const;
    // The open channel, or nullptr after raising 52.
    Channel* channelForRead(std::int32_t channel) {
        Channel* const ch = findChannel(channel);
        if (ch == nullptr) raiseNotOpen();
        return ch;
    }
    void raiseNotOpen();
    bool atEndChecked(std::int32_t channel);

    Fetch fetch(Channel& ch, std::uint8_t& byte);
    Fetch refill(Channel& ch);
    // The usual item read straight from the buffered bytes: all of it, its
    // separator and the look-ahead of a line end are buffered, with no end
    // mark among them. Then the result and the position are exactly what
    // fetching byte by byte gives, and no error can arise. Otherwise nothing
    // is changed, false is returned, and the caller takes the byte-by-byte
    // path from the same position.
    bool readTextBuffered(Channel& ch, std::string& target);
    bool readInteger16Buffered(Channel& ch, std::int16_t& target);
    // Every item, fetched byte by byte: the plain path, which the buffered
    // attempts stand in for where they can.
    void readTextByByte(Channel& ch, std::string& target);
    void readInteger16ByByte(Channel& ch, std::int16_t& target);
    // Appends the buffered bytes from the position up to the first comma,
    // CR, LF or end mark, and moves the position past them: the inside of an
    // unquoted text item without a fetch per byte.
    void takeBufferedRun(Channel& ch, std::string& text);
    // The position after a comma or line end at `stop` (buffered), or 0 when
    // a byte it depends on lies beyond the buffer or is the end mark.
    std::uint64_t positionAfterSeparator(const Channel& ch, const std::uint8_t* stop) const;
    void putBack(Channel& ch) { --ch.position; }
    // Finishes a line end begun by `first` (CR or LF). False on failure.
    bool finishLineEnd(Channel& ch, std::uint8_t first);
    // Consumes the rest of a numeric item from the byte that stopped its scan.
    bool consumeRestOfNumber(Channel& ch, Fetch stop, std::uint8_t byte);
    void raiseReadFailure(platform::ReadFailure why);

    ErrorState& errors_;
    platform::Files& files_;
    std::size_t blockSize_;
    std::map<std::int32_t, Channel> channels_;
    std::int32_t lastFound_ = 0;         // channel numbers start at 1
    Channel* lastFoundChannel_ = nullptr;  // map nodes stay put until erased
    std::string item_;  // the text item being read; its capacity is kept
    ReadObserver* observer_ = nullptr;
};

}  // namespace kestrel
