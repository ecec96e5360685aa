// Soak: a writer process appends to the spot log thousands of records a
// second, sometimes stopping in the middle of one, while refresh passes
// read the log back to back.
//
// Every pass must end, and what it hands to plotting must be the written
// records in file order: all of them whole, except that the last one of a
// pass may be cut short where the writer stood. A cut-short record is taken
// as far as the file goes: the item in which the file ends keeps what was
// there, the next item is missing (report 62 at statement 242: an empty
// text, or SNR 0), and the items after it keep the values of the record
// read before. After the writer has finished, one more pass reads every
// record whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "input/SpotLog.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/SpotLogPasses.h"
#include "tests/support/SoakRecord.h"
#include "tests/support/TargetProgram.h"
#include "tests/support/WriterProcess.h"

namespace kestrel {
namespace {

using testing::ChildProcess;
using testing::Report;
using testing::ScratchDir;

constexpr int kWriterMilliseconds = 6000;

bool sameRecord(const SpotRecord& a, const SpotRecord& b) {
    return a.call == b.call && a.secondItem == b.secondItem && a.time == b.time && a.snr == b.snr;
}

std::string shown(const SpotRecord& r) {
    return "[" + r.call + "|" + r.secondItem + "|" + r.time + "|" + std::to_string(r.snr) + "]";
}

SpotRecord wholeRecord(long i) {
    const testing::SoakItems items = testing::soakItems(i);
    return {items.call, items.secondItem, items.time, static_cast<std::int16_t>(std::atoi(items.snr.c_str()))};
}

// The value of the first `length` characters of an SNR item ("-" alone is 0).
std::int16_t partialSnr(const std::string& snr, std::size_t length) {
    return static_cast<std::int16_t>(std::atoi(snr.substr(0, length).c_str()));
}

std::string& textField(SpotRecord& r, int item) {
    return item == 0 ? r.call : item == 1 ? r.secondItem : r.time;
}

// Whether `got` is record i cut short somewhere, read after `before`;
// `cutReported` tells whether the pass reported 62 at statement 242.
bool isCutShort(const SpotRecord& got, long i, const SpotRecord& before, bool cutReported) {
    const testing::SoakItems items = testing::soakItems(i);
    const std::string* texts[3] = {&items.call, &items.secondItem, &items.time};
    for (int item = 0; item < 4; ++item) {
        const std::size_t size = item < 3 ? texts[item]->size() : items.snr.size();
        for (std::size_t length = 0; length <= size; ++length) {
            // The file ends after `length` bytes of item `item`.
            SpotRecord expected = before;
            int missing = -1;  // the item that meets the end: 62
            for (int k = 0; k < 4; ++k) {
                if (k < item) {
                    if (k < 3) textField(expected, k) = *texts[k];
                    else expected.snr = partialSnr(items.snr, items.snr.size());
                } else if (k == item && length > 0) {
                    if (k < 3) textField(expected, k) = texts[k]->substr(0, length);
                    else expected.snr = partialSnr(items.snr, length);
                } else {
                    missing = k;
                    break;
                }
            }
            if (missing >= 0) {
                if (missing < 3) textField(expected, missing).clear();
                else expected.snr = 0;
            }
            if (sameRecord(got, expected) && cutReported == (missing >= 0)) return true;
        }
    }
    return false;
}

struct Pass {
    std::vector<SpotRecord> records;
    std::vector<Report> reports;
};

// The reading half of the program's refresh passes, one after another.
class Reading {
public:
    explicit Reading(std::string log) : passes_(std::move(log)) {}

    Pass pass() {
        Pass result;
        result.reports = passes_.pass([&](const SpotRecord& r) { result.records.push_back(r); });
        return result;
    }

private:
    testing::SpotLogPasses passes_;
};

long recordsIn(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    long lines = 0;
    for (std::size_t at = all.find("\r\n"); at != std::string::npos; at = all.find("\r\n", at + 2)) ++lines;
    return lines - 1;  // the header
}

TEST(Soak, PassesBackToBackWhileTheLogGrowsPlotEveryWholeRecordInOrder) {
    ScratchDir dir;
    const std::string log = dir.file("spots.log", testing::soakHeader());
    Reading reading(log);
    ChildProcess writer(testing::targetProgram(KESTREL_SOAK_WRITER, {log, std::to_string(kWriterMilliseconds), "7"}));
    ASSERT_TRUE(writer.started());

    SpotRecord last;  // the record the program holds between passes
    int passes = 0;
    int cutShort = 0;
    std::size_t mostRecords = 0;
    while (writer.running()) {
        const Pass pass = reading.pass();
        ++passes;
        const bool cutReported = !pass.reports.empty();
        if (cutReported) {
            ASSERT_EQ(pass.reports, (std::vector<Report>{{242, 62}})) << "pass " << passes;
        }
        const std::size_t n = pass.records.size();
        for (std::size_t i = 0; i + 1 < n; ++i) {
            ASSERT_TRUE(sameRecord(pass.records[i], wholeRecord(static_cast<long>(i) + 1)))
                << "pass " << passes << ", record " << i + 1 << ": " << shown(pass.records[i]);
        }
        if (n > 0) {
            const SpotRecord& final = pass.records.back();
            const SpotRecord& before = n >= 2 ? pass.records[n - 2] : last;
            const bool whole = sameRecord(final, wholeRecord(static_cast<long>(n))) && !cutReported;
            if (!whole) ++cutShort;
            ASSERT_TRUE(whole || isCutShort(final, static_cast<long>(n), before, cutReported))
                << "pass " << passes << ", last record " << n << ": " << shown(final);
            last = final;
        } else {
            ASSERT_FALSE(cutReported);
        }
        mostRecords = std::max(mostRecords, n);
    }
    ASSERT_EQ(writer.finish(), 0);

    const long written = recordsIn(log);
    const Pass after = reading.pass();
    EXPECT_TRUE(after.reports.empty());
    ASSERT_EQ(after.records.size(), static_cast<std::size_t>(written));
    for (long i = 0; i < written; ++i) {
        ASSERT_TRUE(sameRecord(after.records[static_cast<std::size_t>(i)], wholeRecord(i + 1))) << "record " << i + 1;
    }
    // Not conditions of the test (they depend on the machine's timing), but
    // they tell whether the run exercised what it is for.
    std::cout << "soak: " << written << " records written, " << passes << " passes during the writing, "
              << cutShort << " of them ended in a cut-short record, the longest read " << mostRecords << " records\n";
    EXPECT_GT(written, 1000);
    EXPECT_GT(passes, 2);
}

}  // namespace
}  // namespace kestrel
