// Faults of the files around the program: the log or the setup file
// deleted, truncated, replaced or made unreadable between refresh passes or
// in the middle of one; paths that name a folder, are very long or hold a
// byte 0, a FIFO or a device. Each gives its report (statement:error) and no
// crash, and the program goes on after Yes: a log that cannot be opened
// reports three times and ends the pass, a fault that goes away is followed
// by a clean pass, and a read failure that stays reports turn after turn
// until the report is answered No, which ends the program with exit code 0.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "input/SpotLog.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/posix/PosixFiles.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/SoakRecord.h"

namespace kestrel {
namespace {

using testing::ScratchDir;
using Reports = std::vector<std::string>;  // "statement:error", in order

const std::string kSetup = "spots.log\r\nQ1AAA\r\nQ2BBB\r\nQ3CCC\r\nQ4DDD\r\nQ5EEE\r\nQ6FFF\r\n";
const std::string kLog = "a,b,c,d\r\nQ7GGG,x,0915,-12\r\nQ1AAA,x,1042,3\r\nQ8HHH,x,2230,-7\r\n";

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

void replaceByRename(const std::string& path, const std::string& content) {
    writeFile(path + ".tmp", content);
    std::filesystem::rename(path + ".tmp", path);
}

std::string reportOf(const platform::ShownBox& box) {
    const std::string prefix = "Unhandled Error #";
    const std::string error = box.caption.rfind(prefix, 0) == 0 ? box.caption.substr(prefix.size()) : "?" + box.caption;
    const auto lineEnd = box.text.find('\n');
    return box.text.substr(5, lineEnd == std::string::npos ? std::string::npos : lineEnd - 5) + ":" + error;
}

// The reports of a pass whose log cannot be opened: the open's own, then 52
// at the header and at the end test, which counts as the end.
Reports notOpened(const std::string& open) { return {open, "240:52", "241:52"}; }

// ---------------------------------------------------------------------------
// Between refresh passes: the whole program on the headless backend.

struct ProgramFaultRun {
    std::vector<Reports> refreshes;  // the reports of each refresh pass
    Reports unfinished;              // reports of a pass left with No
    std::vector<SpotRecord> lastRecord;
    std::optional<std::uint32_t> exitCode;
};

// Runs the program in `folder` for three refresh passes: `fault` runs after
// the first, `repair` after the second. Reports are answered Yes, except
// the one after `yesAnswers` of them, which is answered No.
ProgramFaultRun runProgram(const std::string& folder, const std::function<void()>& fault,
                           const std::function<void()>& repair, std::size_t yesAnswers = 11) {
    ProgramFaultRun run;
    platform::HeadlessPlatform headless;
    headless.process().setProgramPath(folder + "/kestrel.exe");
    headless.process().applyDirectoryChanges(true);
    headless.process().setCompanionPeriodMs(1000);
    std::size_t answered = 0;
    headless.dialogs().setPolicy([&](const platform::ShownBox& box) {
        run.unfinished.push_back(reportOf(box));
        return ++answered > yesAnswers ? platform::Answer::No : platform::Answer::Yes;
    });
    ProgramOptions options;
    options.afterPass = [&](Program& program, bool refresh) {
        if (!refresh) return;
        run.refreshes.push_back(run.unfinished);
        run.unfinished.clear();
        run.lastRecord.push_back(program.record());
        if (run.refreshes.size() == 1 && fault) fault();
        if (run.refreshes.size() == 2 && repair) repair();
        if (run.refreshes.size() == 3) program.requestExit();
    };
    const auto cwd = std::filesystem::current_path();
    run.exitCode = headless.run([&](platform::Platform& p) { kestrel::runProgram(p, options); });
    std::filesystem::current_path(cwd);
    return run;
}

struct Station {
    ScratchDir dir;
    std::string folder = dir.path();
    std::string setup = folder + "/KestrelUS003.set";
    std::string log = folder + "/spots.log";
    Station() {
        writeFile(setup, kSetup);
        writeFile(log, kLog);
    }
};

struct BetweenPasses {
    const char* name;
    std::function<void(Station&)> fault;
    std::function<void(Station&)> repair;
    Reports second;  // reports of the refresh pass after the fault
    Reports third;   // after the repair
    std::string lastCall;          // the latest-spot record after the second pass
};

std::string rowName(const ::testing::TestParamInfo<BetweenPasses>& info) { return info.param.name; }

class FaultBetweenPasses : public ::testing::TestWithParam<BetweenPasses> {};

TEST_P(FaultBetweenPasses, ReportsAndGoesOn) {
    const BetweenPasses& row = GetParam();
    Station station;
    const auto run = runProgram(
        station.folder, [&] { row.fault(station); },
        [&] {
            if (row.repair) row.repair(station);
        });
    ASSERT_EQ(run.exitCode, std::optional<std::uint32_t>(0));
    ASSERT_GE(run.refreshes.size(), 1u);
    EXPECT_EQ(run.refreshes[0], Reports{}) << "the pass before the fault";
    ASSERT_EQ(run.refreshes.size(), 3u) << "the program stopped";
    EXPECT_EQ(run.refreshes[1], row.second);
    EXPECT_EQ(run.refreshes[2], row.third);
    if (!row.lastCall.empty()) {
        EXPECT_EQ(run.lastRecord[1].call, row.lastCall);
    }
}

const Reports kNone{};

INSTANTIATE_TEST_SUITE_P(
    Robust, FaultBetweenPasses,
    ::testing::Values(
        // Missing for a pass, then written again: drawn again without a restart.
        BetweenPasses{"LogDeleted", [](Station& s) { std::filesystem::remove(s.log); },
                      [](Station& s) { writeFile(s.log, kLog); }, notOpened("239:53"), kNone, "Q8HHH"},
        BetweenPasses{"LogTruncatedToNothing", [](Station& s) { std::filesystem::resize_file(s.log, 0); },
                      [](Station& s) { writeFile(s.log, kLog); }, {"240:62"}, kNone, "Q8HHH"},
        // The file now ends inside the last record's time: its SNR is missing.
        BetweenPasses{"LogTruncatedInsideARecord", [](Station& s) { std::filesystem::resize_file(s.log, kLog.size() - 5); },
                      [](Station& s) { writeFile(s.log, kLog); }, {"242:62"}, kNone, "Q8HHH"},
        BetweenPasses{"LogReplacedByRename",
                      [](Station& s) { replaceByRename(s.log, "a,b,c,d\r\nQ9JJJ,y,0101,9\r\n"); }, nullptr, kNone,
                      kNone, "Q9JJJ"},
        BetweenPasses{"VeryLongLogPath",
                      [](Station& s) {
                          replaceByRename(s.setup, std::string(6000, 'L') + ".log,Q1AAA,Q2BBB,Q3CCC,Q4DDD,Q5EEE,Q6FFF\r\n");
                      },
                      nullptr, notOpened("239:53"), notOpened("239:53"), "Q8HHH"},
        // A file named by the part before the byte 0 exists: it must not be read.
        BetweenPasses{"LogPathWithByteZero",
                      [](Station& s) {
                          writeFile(s.folder + "/spots", kLog);
                          replaceByRename(s.setup, std::string("\"spots") + '\0' + ".log\",Q1AAA,Q2BBB,Q3CCC,Q4DDD,Q5EEE,Q6FFF\r\n");
                      },
                      nullptr, notOpened("239:53"), notOpened("239:53"), "Q8HHH"},
        BetweenPasses{"SetupReplacedByAnEditor",
                      [](Station& s) {
                          writeFile(s.folder + "/other.log", "h,h,h,h\r\nQ2BBB,x,1200,5\r\nQ3CCC,x,1300,6\r\n");
                          replaceByRename(s.setup, "other.log\r\nQ1AAA\r\nQ2BBB\r\nQ3CCC\r\nQ4DDD\r\nQ5EEE\r\nQ6FFF\r\n");
                      },
                      nullptr, kNone, kNone, "Q3CCC"},
        // A FIFO or a device in the log's place is refused at the open, so
        // no read waits for a writer or reads for ever; the passes go on.
        BetweenPasses{"LogIsAFifo",
                      [](Station& s) {
                          std::filesystem::remove(s.log);
                          ASSERT_EQ(::mkfifo(s.log.c_str(), 0600), 0);
                      },
                      [](Station& s) {
                          std::filesystem::remove(s.log);
                          writeFile(s.log, kLog);
                      },
                      notOpened("239:64"), kNone, "Q8HHH"},
        BetweenPasses{"LogIsADevice",
                      [](Station& s) { replaceByRename(s.setup, "/dev/zero\r\nQ1AAA\r\nQ2BBB\r\nQ3CCC\r\nQ4DDD\r\nQ5EEE\r\nQ6FFF\r\n"); },
                      [](Station& s) { replaceByRename(s.setup, kSetup); }, notOpened("239:64"), kNone, "Q8HHH"},
        // The fields keep the last pass's values, so the log is still read.
        BetweenPasses{"SetupDeleted", [](Station& s) { std::filesystem::remove(s.setup); },
                      [](Station& s) { writeFile(s.setup, kSetup); },
                      {"146:53", "147:52", "148:52", "149:52", "150:52", "151:52", "152:52", "153:52"}, kNone, "Q8HHH"},
        BetweenPasses{"SetupNameIsAFolder",
                      [](Station& s) {
                          std::filesystem::remove(s.setup);
                          std::filesystem::create_directory(s.setup);
                      },
                      [](Station& s) {
                          std::filesystem::remove(s.setup);
                          writeFile(s.setup, kSetup);
                      },
                      {"146:70", "147:52", "148:52", "149:52", "150:52", "151:52", "152:52", "153:52"}, kNone, "Q8HHH"}),
    rowName);

// A folder named as the log is refused at the open, "Permission denied" as
// on Windows; the pass then ends like one with a missing log.
TEST(FaultBetweenPassesFolder, LogPathNamingAFolderIsRefusedAtTheOpen) {
    Station station;
    const auto run = runProgram(station.folder, [&] {
        std::filesystem::create_directory(station.folder + "/logs");
        replaceByRename(station.setup, "logs\r\nQ1AAA\r\nQ2BBB\r\nQ3CCC\r\nQ4DDD\r\nQ5EEE\r\nQ6FFF\r\n");
    }, nullptr);
    ASSERT_EQ(run.exitCode, std::optional<std::uint32_t>(0));
    ASSERT_EQ(run.refreshes.size(), 3u);
    EXPECT_EQ(run.refreshes[1], notOpened("239:70"));
    EXPECT_EQ(run.refreshes[2], notOpened("239:70"));
}

// Unreadable log: refused access is "Permission denied" at the open, and
// the pass ends. Root reads every file whatever its mode, so under root
// the run happens in a child process that has given up root first.
TEST(FaultBetweenPassesUnreadable, UnreadableLogReportsPermissionDenied) {
    Station station;
    ::chmod(station.folder.c_str(), 0755);
    ::chmod(station.setup.c_str(), 0644);
    ::chmod(station.log.c_str(), 0644);

    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        if (::geteuid() == 0) {
            // The station becomes the ordinary user's, who can then take
            // away its own read permission.
            for (const auto& path : {station.folder, station.setup, station.log}) {
                if (::chown(path.c_str(), 65534, 65534) != 0) ::_exit(3);
            }
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            // The test's working folder may be closed to that user (a
            // checkout in root's home), and the run comes back to it.
            if (::chdir(station.folder.c_str()) != 0) ::_exit(3);
        }
        const auto run = runProgram(station.folder, [&] { ::chmod(station.log.c_str(), 0); }, nullptr);
        std::string out = run.exitCode == std::optional<std::uint32_t>(0) ? "exit0" : "noexit";
        for (std::size_t i = 1; i < run.refreshes.size(); ++i) {
            for (const auto& r : run.refreshes[i]) out += " " + r;
        }
        if (::write(channel[1], out.data(), out.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not run as an ordinary user";

    std::string expected = "exit0";
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& r : notOpened("239:70")) expected += " " + r;
    }
    EXPECT_EQ(got, expected);
}

// ---------------------------------------------------------------------------
// In the middle of a refresh pass: the reading half of the pass, with a
// hook after each record read.

// Files that can make reads fail: `failures` reads that start at or past
// `failFrom` fail (negative: every one of them).
class FaultyFiles : public platform::Files {
public:
    std::uint64_t failFrom = UINT64_MAX;
    int failures = 0;
    platform::ReadFailure failure = platform::ReadFailure::Other;

    std::unique_ptr<platform::File> openForReading(const std::string& path, platform::OpenFailure& why) override {
        auto file = posix_.openForReading(path, why);
        if (!file) return nullptr;
        return std::make_unique<FaultyFile>(std::move(file), *this);
    }

private:
    class FaultyFile : public platform::File {
    public:
        FaultyFile(std::unique_ptr<platform::File> file, FaultyFiles& owner) : file_(std::move(file)), owner_(owner) {}
        platform::ReadFailure readAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got) override {
            got = 0;
            if (offset >= owner_.failFrom && owner_.failures != 0) {
                if (owner_.failures > 0) --owner_.failures;
                return owner_.failure;
            }
            return file_->readAt(offset, buffer, count, got);
        }
        std::uint64_t currentSize() override { return file_->currentSize(); }

    private:
        std::unique_ptr<platform::File> file_;
        FaultyFiles& owner_;
    };
    platform::PosixFiles posix_;
};

struct MidPass {
    std::vector<std::string> calls;
    Reports reports;
    bool leftWithNo = false;
};

class MidPassReading {
public:
    explicit MidPassReading(std::string log) { setup_.logPath = std::move(log); }

    // `afterRecord` runs after the n-th record (from 1) has been handed on.
    MidPass pass(const std::function<void(std::size_t)>& afterRecord = {}, std::size_t reportLimit = 12) {
        MidPass result;
        testing::RecordingChecker checker(errors_, testing::RecordingChecker::Mode::AnswerYes, reportLimit);
        StepRunner steps(errors_, checker);
        try {
            readSpotLog(steps, reader_, setup_, header_, record_, [&] {
                result.calls.push_back(record_.call);
                if (afterRecord) afterRecord(result.calls.size());
            });
            reader_.close(1);
        } catch (const testing::StopRun&) {
            result.leftWithNo = true;  // No ends the program, which closes every channel
            reader_.closeAll();
        }
        for (const auto& r : checker.reports) result.reports.push_back(std::to_string(r.statement) + ":" + std::to_string(r.error));
        return result;
    }

    FaultyFiles files;

private:
    ErrorState errors_;
    ItemReader reader_{errors_, files};
    SetupData setup_;
    SpotLogHeader header_;
    SpotRecord record_;
};

// A log longer than the reader's blocks, so a pass goes back to the file
// again and again and meets a change made under it.
constexpr long kLongLogRecords = 6000;
std::string longLog() {
    std::string log = testing::soakHeader();
    for (long i = 1; i <= kLongLogRecords; ++i) log += testing::soakRecord(i);
    return log;
}

bool wholeInOrder(const std::vector<std::string>& calls, std::size_t count) {
    if (calls.size() < count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (calls[i] != "Q" + std::to_string(i + 1)) return false;
    }
    return true;
}

TEST(FaultDuringPass, LogDeletedIsReadToItsEndThenReportedMissing) {
    ScratchDir dir;
    const std::string log = dir.file("spots.log", longLog());
    MidPassReading reading(log);
    const MidPass during = reading.pass([&](std::size_t n) { if (n == 10) std::filesystem::remove(log); });
    // The open file stays readable on this system; the pass ends normally.
    EXPECT_EQ(during.reports, Reports{});
    EXPECT_TRUE(wholeInOrder(during.calls, kLongLogRecords));
    const MidPass next = reading.pass();
    EXPECT_FALSE(next.leftWithNo);
    EXPECT_EQ(next.reports, notOpened("239:53"));
    EXPECT_TRUE(next.calls.empty());
}

TEST(FaultDuringPass, LogTruncatedToNothingEndsThePass) {
    ScratchDir dir;
    const std::string log = dir.file("spots.log", longLog());
    MidPassReading reading(log);
    const MidPass during = reading.pass([&](std::size_t n) { if (n == 10) std::filesystem::resize_file(log, 0); });
    EXPECT_FALSE(during.leftWithNo);
    EXPECT_TRUE(during.reports == Reports{} || during.reports == Reports{"242:62"}) << ::testing::PrintToString(during.reports);
    EXPECT_LT(during.calls.size(), static_cast<std::size_t>(kLongLogRecords));
    EXPECT_TRUE(wholeInOrder(during.calls, during.calls.size() - 1));
    const MidPass next = reading.pass();
    EXPECT_EQ(next.reports, Reports{"240:62"});
    EXPECT_TRUE(next.calls.empty());
}

// A log rotated by copying it away and truncating it, after which the
// decoder starts the new log: the pass ends without crashing wherever it
// stood, and the next pass reads the new log exactly.
TEST(FaultDuringPass, LogTruncatedAndRestartedEndsThePassAndTheNextReadsTheNewLog) {
    ScratchDir dir;
    const std::string log = dir.file("spots.log", longLog());
    MidPassReading reading(log);
    const MidPass during = reading.pass([&](std::size_t n) {
        if (n == 10) writeFile(log, "h1,h2,h3,h4\r\nQ1,x,0000,1\r\nQ2,x,0001,2\r\nQ3,x,0002,3\r\n");
    });
    EXPECT_FALSE(during.leftWithNo);
    EXPECT_LE(during.reports.size(), 1u);
    const MidPass next = reading.pass();
    EXPECT_EQ(next.reports, Reports{});
    EXPECT_EQ(next.calls, (std::vector<std::string>{"Q1", "Q2", "Q3"}));
}

TEST(FaultDuringPass, LogReplacedByRenameIsReadAsOpenedThenTheNewOne) {
    ScratchDir dir;
    const std::string log = dir.file("spots.log", longLog());
    MidPassReading reading(log);
    const MidPass during = reading.pass([&](std::size_t n) {
        if (n == 10) replaceByRename(log, "h1,h2,h3,h4\r\nQ9,x,0900,9\r\n");
    });
    EXPECT_EQ(during.reports, Reports{});
    EXPECT_TRUE(wholeInOrder(during.calls, kLongLogRecords));
    EXPECT_EQ(during.calls.size(), static_cast<std::size_t>(kLongLogRecords));
    const MidPass next = reading.pass();
    EXPECT_EQ(next.calls, std::vector<std::string>{"Q9"});
}

struct ReadFailureRow {
    const char* name;
    int failures;  // negative: the failure stays
    platform::ReadFailure failure;
    const char* report;
};

class FaultDuringPassReadFailure : public ::testing::TestWithParam<ReadFailureRow> {};

// A disk error in the middle of the log: the failing read statement is
// reported (70 for refused access, 75 otherwise) and stops; the loop goes on
// from where the file stands. A failure that stays is reported on every
// turn until the report is answered No; one that goes away lets the pass
// end, and the next pass reads every record whole.
TEST_P(FaultDuringPassReadFailure, IsReportedAndThePassGoesOn) {
    const ReadFailureRow& row = GetParam();
    ScratchDir dir;
    const std::string log = dir.file("spots.log", longLog());
    MidPassReading reading(log);
    reading.files.failFrom = 1;  // every block after the first
    reading.files.failures = row.failures;
    reading.files.failure = row.failure;
    const MidPass during = reading.pass();
    // The records of the first block came before the failure, whole.
    EXPECT_TRUE(wholeInOrder(during.calls, 1000));
    if (row.failures < 0) {
        EXPECT_TRUE(during.leftWithNo);
        EXPECT_EQ(during.reports, Reports(12, row.report));
    } else {
        // The read goes on where the file stands, inside a record, so the
        // items after it are out of step and the last one may be missing.
        EXPECT_FALSE(during.leftWithNo);
        EXPECT_TRUE(during.reports == Reports{row.report} || during.reports == (Reports{row.report, "242:62"}))
            << ::testing::PrintToString(during.reports);
    }
    reading.files.failures = 0;
    const MidPass next = reading.pass();
    EXPECT_EQ(next.reports, Reports{});
    EXPECT_TRUE(wholeInOrder(next.calls, kLongLogRecords));
    EXPECT_EQ(next.calls.size(), static_cast<std::size_t>(kLongLogRecords));
}

INSTANTIATE_TEST_SUITE_P(
    Robust, FaultDuringPassReadFailure,
    ::testing::Values(ReadFailureRow{"OnceOther", 1, platform::ReadFailure::Other, "242:75"},
                      ReadFailureRow{"OnceAccessDenied", 1, platform::ReadFailure::AccessDenied, "242:70"},
                      ReadFailureRow{"StaysOther", -1, platform::ReadFailure::Other, "242:75"},
                      ReadFailureRow{"StaysAccessDenied", -1, platform::ReadFailure::AccessDenied, "242:70"}),
    [](const ::testing::TestParamInfo<ReadFailureRow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kestrel
