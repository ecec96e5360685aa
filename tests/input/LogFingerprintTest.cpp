// The log's fingerprint: what it must prove unchanged, and what it must not.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "input/LogFingerprint.h"
#include "tests/support/MemoryFiles.h"

namespace kestrel {
namespace {

constexpr std::size_t kBlock = LogFingerprint::kBlockSize;

// Bytes that differ from block to block, so a block moved elsewhere does
// not hash alike by chance.
std::string logBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + (i * 7 + i / kBlock) % 26);
    return bytes;
}

// Feeds `bytes` as a reader takes them: runs of `run` bytes, each starting
// `overlap` bytes before the end of the one before.
void feed(LogFingerprint& print, const std::string& bytes, std::size_t run, std::size_t overlap) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t count = std::min(run, bytes.size() - at);
        print.bytesRead(at, reinterpret_cast<const std::uint8_t*>(bytes.data() + at), count);
        if (at + count == bytes.size()) break;
        at += count - overlap;
    }
}

struct Change {
    const char* why;
    std::size_t at;       // where a byte is changed; npos: nowhere
    std::size_t newSize;  // the file's size when verified
    bool verifies;
};

constexpr std::size_t kNowhere = std::string::npos;
constexpr std::size_t kMarked = 2 * kBlock + 1000;  // two whole blocks and part of a third

class LogFingerprintChanges : public ::testing::TestWithParam<Change> {};

TEST_P(LogFingerprintChanges, VerifyTellsWhetherTheMarkedBytesAreTheSame) {
    const Change& c = GetParam();
    SCOPED_TRACE(c.why);
    const std::string original = logBytes(kMarked);
    LogFingerprint print;
    feed(print, original, 64 * 1024 + 3, 5);
    ASSERT_EQ(print.length(), kMarked);
    const LogFingerprint::Mark mark = print.mark();

    std::string now = logBytes(std::max(c.newSize, kMarked));
    now.resize(c.newSize);
    if (c.at != kNowhere) now[c.at] = now[c.at] == 'x' ? 'y' : 'x';
    testing::MemoryFiles files;
    files.add("log", now);
    platform::OpenFailure why{};
    auto file = files.openForReading("log", why);
    LogFingerprint again;
    EXPECT_EQ(again.verify(*file, mark), c.verifies);
    EXPECT_EQ(again.length(), c.verifies ? kMarked : 0u) << "covers the marked bytes on success, nothing otherwise";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LogFingerprintChanges,
    ::testing::Values(Change{"the same bytes", kNowhere, kMarked, true},
                      Change{"grown after the mark: only the marked bytes count", kNowhere, kMarked + 5000, true},
                      Change{"a byte changed in the first block", 10, kMarked, false},
                      Change{"a byte changed in the second block", kBlock + 7, kMarked, false},
                      Change{"the last marked byte changed", kMarked - 1, kMarked, false},
                      Change{"a byte changed just after the mark", kMarked, kMarked + 10, true},
                      Change{"cut short inside the marked bytes", kNowhere, kMarked - 1, false},
                      Change{"cut to nothing", kNowhere, 0, false}));

TEST(LogFingerprint, RunsFedInAnyCutGiveTheSameMark) {
    const std::string bytes = logBytes(kBlock + 12345);
    LogFingerprint whole;
    LogFingerprint pieces;
    feed(whole, bytes, bytes.size(), 0);
    feed(pieces, bytes, 7, 3);
    const LogFingerprint::Mark a = whole.mark();
    const LogFingerprint::Mark b = pieces.mark();
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.blocks, b.blocks);
    EXPECT_EQ(a.tail, b.tail);
}

TEST(LogFingerprint, AGapEndsWhatItCovers) {
    const std::string bytes = logBytes(1000);
    LogFingerprint print;
    print.bytesRead(0, reinterpret_cast<const std::uint8_t*>(bytes.data()), 100);
    print.bytesRead(200, reinterpret_cast<const std::uint8_t*>(bytes.data() + 200), 100);  // bytes 100..199 never seen
    print.bytesRead(100, reinterpret_cast<const std::uint8_t*>(bytes.data() + 100), 500);
    EXPECT_EQ(print.length(), 100u) << "nothing after a gap is vouched for";
}

}  // namespace
}  // namespace kestrel
