// Reading the spot log: the worked example in its layouts, the failure rows
// (empty last line, trailing blanks, a record cut short, SNR forms, short
// header, missing log), with records and reports checked in order.
#include "input/SpotLog.h"

#include <gtest/gtest.h>

#include "tests/support/InputTestSupport.h"

namespace kestrel {
namespace {

using testing::RecordingChecker;
using testing::RedirectFiles;
using testing::StopRun;
using testing::fixturePath;

using Timeline = std::vector<std::string>;

std::string plotted(const SpotRecord& r) {
    return "plot " + r.call + "|" + r.secondItem + "|" + r.time + "|" + std::to_string(r.snr);
}

// The record the previous pass left, so fields that keep their value show.
SpotRecord previousRecord() { return {"P0", "p", "0000", 5}; }

struct LogCase {
    const char* fixture;  // nullptr: the log path names no file
    const char* why;
    Timeline timeline;    // plotted records and reports, in order
};

// More reports than any case gives: a loop that never ends stops here.
constexpr std::size_t kReportLimit = 20;

const Timeline kExample{"plot Q7GGG|x|0915|-12", "plot Q1AAA|x|1042|3", "plot Q8HHH|x|2230|-7"};

const LogCase kLogCases[] = {
    {"log_example.txt", "worked example, CR LF lines", kExample},
    {"log_one_line.txt", "everything on one line", kExample},
    {"log_no_last_end.txt", "no line end after the last record", kExample},
    {"log_empty_last_line.txt", "an empty last line gives one extra record",
     {"plot Q7GGG|x|0915|-12", "plot Q1AAA|x|1042|3", "plot Q8HHH|x|2230|-7", "242:62", "plot ||2230|-7"}},
    {"log_trailing_blanks.txt", "blanks after the last line end: call empty, the rest kept",
     {"plot Q7GGG|x|0915|-12", "plot Q8HHH|x|2230|-7", "242:62", "plot |x|2230|-7"}},
    {"log_cut_short.txt", "a record cut short by the writer",
     {"plot Q7GGG|x|0915|-12", "242:62", "plot Q9JJJ|x|12|0"}},
    {"log_header_only.txt", "header only: no record", {}},
    {"log_short_header.txt", "three header items: 62 at the header, no record", {"240:62"}},
    {"empty.txt", "empty log: 62 at the header, no record", {"240:62"}},
    {"log_end_mark_first.txt", "a log that begins with byte 26", {"240:62"}},
    {"log_three_items.txt", "a three-item line shifts every later record",
     {"plot Q7GGG|x|0915|0", "plot x|1042|3|0", "242:62", "plot x|2230|-7|0"}},
    {"log_snr_forms.txt", "SNR with a fraction, letters, behind a tab, out of range",
     {"plot Q1|x|0100|-12", "plot Q2|x|0200|0", "plot Q3|x|0300|0", "plot Q4|x|0400|14", "242:6",
      "plot Q5|x|0500|0", "plot Q6|x|0600|4"}},
    {nullptr, "missing log: the end test reports 52 and counts as the end; no record",
     {"239:53", "240:52", "241:52"}},
};

class SpotLogs : public ::testing::TestWithParam<LogCase> {};

TEST_P(SpotLogs, HandOnRecordsAndReportInOrder) {
    const LogCase& c = GetParam();
    SCOPED_TRACE(c.why);
    RedirectFiles files;
    ErrorState errors;
    RecordingChecker checker(errors, RecordingChecker::Mode::AnswerYes, kReportLimit);
    Timeline timeline;
    checker.onCheck = [&](std::uint32_t statement) {
        if (errors.isPending()) timeline.push_back(std::to_string(statement) + ":" + std::to_string(errors.pendingError()));
    };
    StepRunner steps(errors, checker);
    ItemReader reader(errors, files);
    SetupData setup;
    setup.logPath = c.fixture ? fixturePath(c.fixture) : fixturePath("no-such-log.txt");
    SpotLogHeader header;
    SpotRecord record = previousRecord();

    bool stopped = false;
    try {
        readSpotLog(steps, reader, setup, header, record, [&] { timeline.push_back(plotted(record)); });
    } catch (const StopRun&) {
        stopped = true;
    }
    EXPECT_FALSE(stopped) << "the record loop did not end";
    EXPECT_EQ(timeline, c.timeline);
}

INSTANTIATE_TEST_SUITE_P(Logs, SpotLogs, ::testing::ValuesIn(kLogCases));

TEST(SpotLog, HeaderIsReadAndTheChannelStaysOpenForTheMainLoop) {
    RedirectFiles files;
    ErrorState errors;
    RecordingChecker checker(errors, RecordingChecker::Mode::AnswerYes);
    StepRunner steps(errors, checker);
    ItemReader reader(errors, files);
    SetupData setup;
    setup.logPath = fixturePath("log_example.txt");
    SpotLogHeader header;
    SpotRecord record;
    readSpotLog(steps, reader, setup, header, record, [] {});
    EXPECT_EQ(header.items, (std::array<std::string, 4>{"a", "b", "c", "d"}));
    EXPECT_TRUE(reader.isOpen(1));
    reader.close(1);

    // A header cut short stops at its failing item; the later items keep
    // the values of the previous pass.
    setup.logPath = fixturePath("log_short_header.txt");
    header.items = {"h1", "h2", "h3", "h4"};
    readSpotLog(steps, reader, setup, header, record, [] {});
    EXPECT_EQ(header.items, (std::array<std::string, 4>{"a", "b", "c", ""}));
}

TEST(SpotLog, EmptyLogPathFailsAtTheOpenAndEndsThePass) {
    RedirectFiles files;
    ErrorState errors;
    RecordingChecker checker(errors, RecordingChecker::Mode::AnswerYes, kReportLimit);
    StepRunner steps(errors, checker);
    ItemReader reader(errors, files);
    SetupData setup;  // first pass after a failed setup read: empty path
    SpotLogHeader header;
    SpotRecord record = previousRecord();
    int plotted = 0;
    readSpotLog(steps, reader, setup, header, record, [&] { ++plotted; });
    EXPECT_EQ(checker.reports, (std::vector<testing::Report>{{239, 53}, {240, 52}, {241, 52}}));
    EXPECT_EQ(plotted, 0);
    EXPECT_EQ(record.call, "P0") << "the record of the previous pass stays";
    EXPECT_FALSE(reader.isOpen(1));
}

}  // namespace
}  // namespace kestrel
