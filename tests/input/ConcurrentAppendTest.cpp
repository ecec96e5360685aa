// A separate process appends to the spot log while a refresh pass reads it.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "input/SpotLog.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/SpotLogPasses.h"
#include "tests/support/SpotLogWriterFormat.h"
#include "tests/support/TargetProgram.h"
#include "tests/support/WriterProcess.h"

namespace kestrel {
namespace {

using testing::ChildProcess;
using testing::ScratchDir;

// The writer process. In lockstep mode each append waits until the writer
// has written the block, so the test knows exactly what the file holds.
class WriterProcess {
public:
    explicit WriterProcess(const std::vector<std::string>& args, bool lockstep) {
        std::vector<std::string> all = testing::targetProgram(KESTREL_SPOT_LOG_WRITER, args);
        int toChild[2] = {-1, -1};
        int fromChild[2] = {-1, -1};
        if (lockstep) {
            EXPECT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
            EXPECT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
        }
        child_ = std::make_unique<ChildProcess>(std::move(all), toChild[0], fromChild[1]);
        EXPECT_TRUE(child_->started()) << "cannot start " << KESTREL_SPOT_LOG_WRITER;
        if (lockstep) {
            ::close(toChild[0]);
            ::close(fromChild[1]);
            toChild_ = toChild[1];
            fromChild_ = fromChild[0];
        }
    }
    ~WriterProcess() { finish(); }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    // Lockstep: the writer appends `bytes` and this returns once it has.
    void append(const std::string& bytes) {
        const auto length = static_cast<std::uint32_t>(bytes.size());
        ASSERT_EQ(::write(toChild_, &length, sizeof length), static_cast<ssize_t>(sizeof length));
        ASSERT_EQ(::write(toChild_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        char ack = 0;
        ASSERT_EQ(::read(fromChild_, &ack, 1), 1) << "the writer died";
    }

    // Waits for the writer to end; its exit status (-1 when it did not exit).
    // The pipes close first: their end of input is what ends a lockstep writer.
    int finish() {
        if (toChild_ >= 0) ::close(toChild_);
        if (fromChild_ >= 0) ::close(fromChild_);
        toChild_ = fromChild_ = -1;
        return child_->finish();
    }

    bool running() { return child_->running(); }

private:
    std::unique_ptr<ChildProcess> child_;
    int toChild_ = -1;
    int fromChild_ = -1;
};

std::uint64_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Waits until the log holds `records` records after its header, or the
// writer is done.
void waitForRecords(WriterProcess& writer, const std::string& log, std::size_t records) {
    const std::uint64_t wanted = (records + 1) * testing::kWriterRecordSize;
    while (fileSize(log) < wanted && writer.running()) ::sched_yield();
}

// Holds the reader back now and then until the writer is well ahead (or
// done), so that the pass meets the growing end of the log many times
// instead of overtaking a writer that has barely started.
std::function<void(const SpotRecord&, std::size_t)> keepBehind(WriterProcess& writer, const std::string& log) {
    return [&writer, log](const SpotRecord&, std::size_t n) {
        if (n % 256 == 0) waitForRecords(writer, log, n + 128);
    };
}

std::string plotted(const SpotRecord& r) {
    return r.call + "|" + r.secondItem + "|" + r.time + "|" + std::to_string(r.snr);
}

std::string expectedRecord(int i) {
    return testing::writerCall(i) + "|" + testing::writerSecondItem() + "|" + testing::writerTime(i) + "|" +
           std::to_string(testing::writerSnr(i));
}

// One refresh pass's reading of the log, then the main loop's close.
struct Pass {
    std::vector<std::string> records;
    std::vector<testing::Report> reports;
};

class LogReading {
public:
    explicit LogReading(std::string path) : passes_(std::move(path)) {}

    Pass pass(const std::function<void(const SpotRecord&, std::size_t)>& onRecord = {}) {
        Pass result;
        result.reports = passes_.pass([&](const SpotRecord& r) {
            result.records.push_back(plotted(r));
            if (onRecord) onRecord(r, result.records.size());
        });
        return result;
    }

private:
    testing::SpotLogPasses passes_;
};

TEST(ConcurrentAppend, RecordsAppendedDuringAPassAreReadInTheSamePass) {
    ScratchDir dir;
    const std::string log = dir.file("log.txt", "h1,h2,h3,h4,Q0,x,0000,0,");
    WriterProcess writer({"lockstep", log}, true);
    LogReading reading(log);

    // Pass 1: after Q0 two more records arrive; after Q2 a record arrives
    // cut short inside its time item.
    Pass first = reading.pass([&](const SpotRecord& r, std::size_t) {
        if (r.call == "Q0") writer.append("Q1,x,0101,1,Q2,x,0202,2,");
        if (r.call == "Q2") writer.append("Q3,x,03");
    });
    EXPECT_EQ(first.records, (std::vector<std::string>{"Q0|x|0000|0", "Q1|x|0101|1", "Q2|x|0202|2", "Q3|x|03|0"}));
    EXPECT_EQ(first.reports, (std::vector<testing::Report>{{242, 62}}));

    // The writer finishes the record; the next pass reads it whole. A line
    // appended after the last line end has been read waits for the pass
    // after: the line end's look-ahead already met the end.
    writer.append("04,4\r\n");
    Pass second = reading.pass([&](const SpotRecord& r, std::size_t) {
        if (r.call == "Q3") writer.append("Q4,x,0404,-4\r\n");
    });
    EXPECT_EQ(second.records,
              (std::vector<std::string>{"Q0|x|0000|0", "Q1|x|0101|1", "Q2|x|0202|2", "Q3|x|0304|4"}));
    EXPECT_TRUE(second.reports.empty());

    Pass third = reading.pass();
    EXPECT_EQ(third.records.size(), 5u);
    EXPECT_EQ(third.records.back(), "Q4|x|0404|-4");
    EXPECT_TRUE(third.reports.empty());
    EXPECT_EQ(writer.finish(), 0);
}

// A writer that appends whole records: whatever part of the log a pass
// catches, every record in it is read once, whole and in order.
TEST(ConcurrentAppend, WholeRecordsAreEachReadOnceInOrder) {
    constexpr int kRecords = 20000;
    ScratchDir dir;
    const std::string log = dir.file("log.txt", testing::writerHeader());
    LogReading reading(log);
    WriterProcess writer({"records", log, std::to_string(kRecords)}, false);
    waitForRecords(writer, log, 128);
    Pass during = reading.pass(keepBehind(writer, log));
    ASSERT_EQ(writer.finish(), 0);

    EXPECT_TRUE(during.reports.empty());
    ASSERT_LE(during.records.size(), static_cast<std::size_t>(kRecords));
    for (std::size_t i = 0; i < during.records.size(); ++i) {
        ASSERT_EQ(during.records[i], expectedRecord(static_cast<int>(i) + 1)) << "record " << i + 1;
    }

    Pass after = reading.pass();
    EXPECT_TRUE(after.reports.empty());
    ASSERT_EQ(after.records.size(), static_cast<std::size_t>(kRecords));
    for (int i = 0; i < kRecords; ++i) ASSERT_EQ(after.records[i], expectedRecord(i + 1)) << "record " << i + 1;
}

// A writer that cuts records apart (a buffered writer flushing mid-line):
// the pass ends at the first record it finds cut short, taken as far as it
// goes (reported as 62 at statement 242 when an item is missing); every
// record before it is whole, and the next pass after the writer is done
// reads every record whole.
TEST(ConcurrentAppend, RecordsWrittenInPiecesNeverBreakTheReader) {
    constexpr int kRecords = 20000;
    for (int seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        ScratchDir dir;
        const std::string log = dir.file("log.txt", testing::writerHeader());
        LogReading reading(log);
        WriterProcess writer({"bytes", log, std::to_string(kRecords), std::to_string(seed)}, false);
        waitForRecords(writer, log, 128);
    Pass during = reading.pass(keepBehind(writer, log));
        ASSERT_EQ(writer.finish(), 0);
        // Only the last record of the pass can be cut short: every earlier
        // one is whole, and the only report possible is 62 for the last.
        ASSERT_LE(during.reports.size(), 1u);
        if (!during.reports.empty()) {
            EXPECT_EQ(during.reports[0], (testing::Report{242, 62}));
        }
        ASSERT_FALSE(during.records.empty());
        for (std::size_t i = 0; i + 1 < during.records.size(); ++i) {
            ASSERT_EQ(during.records[i], expectedRecord(static_cast<int>(i) + 1)) << "record " << i + 1;
        }

        Pass after = reading.pass();
        EXPECT_TRUE(after.reports.empty());
        ASSERT_EQ(after.records.size(), static_cast<std::size_t>(kRecords));
        for (int i = 0; i < kRecords; ++i) ASSERT_EQ(after.records[i], expectedRecord(i + 1));
    }
}

}  // namespace
}  // namespace kestrel
