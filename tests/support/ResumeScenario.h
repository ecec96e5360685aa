// A refresh pass that resumes, run side by side with the plain pass over
// the same files changing between passes: the rig of the resumed pass's
// differential test and of its fuzz target. No GoogleTest here.
//
// Two PassRigs (state of one program each, on one set of in-memory files)
// run a pass after every change; compare() names the first thing in which
// their outcomes differ. The changes are those a log and a setup file meet
// while the program runs: records appended whole or in pieces, the log cut
// short, rewritten in place (same size or not), replaced by another file,
// deleted and created again, the setup file rewritten. (A log that cannot
// be read from some offset on makes every pass report for ever, resumed or
// not, so it has no place here.) Every choice comes from a Source, so a seed or a fuzz
// input drives the same scenarios.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

#include "app/RefreshPass.h"
#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "display/DisplaySurface.h"
#include "input/ItemReader.h"
#include "input/SetupFile.h"
#include "input/SpotLog.h"
#include "platform/headless/VirtualClock.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/OthersListShown.h"
#include "tests/support/RecordingChecker.h"

namespace kestrel::testing {

// Where the choices come from: pick(n) is in [0, n).
using Source = std::function<std::uint32_t(std::uint32_t n)>;

struct ShownReport {
    std::uint32_t statement = 0;
    std::uint32_t error = 0;
    std::uint64_t picture = 0;  // a hash of the pixels and palette when it was shown

    bool operator==(const ShownReport&) const = default;
};

struct PassOutcome {
    DisplaySurface::State surface;
    std::vector<ShownReport> reports;
    std::string others;
    SpotLogHeader header;
    SpotRecord record;
    bool resumed = false;
};

inline std::uint64_t hashOf(const DisplaySurface::State& state) {
    const std::string_view pixels(reinterpret_cast<const char*>(state.pixels.data()), state.pixels.size());
    const std::string_view palette(reinterpret_cast<const char*>(state.palette.data()), sizeof state.palette);
    return std::hash<std::string_view>{}(pixels) * 31 + std::hash<std::string_view>{}(palette);
}

// One program's state, passes run with or without resuming.
class PassRig {
public:
    PassRig(MemoryFiles& files, RefreshPass::Resume resume, std::uint64_t interval, std::size_t blockSize)
        : reader_(errors_, files, blockSize),
          pass_(surface_, errors_, reader_,
                resume == RefreshPass::Resume::On ? OthersList::Search::Indexed : OthersList::Search::Plain, resume,
                interval) {
        pass_.setUpSurface(steps_);
    }

    PassOutcome pass() {
        PassOutcome out;
        checker_.onCheck = [&](std::uint32_t statement) {
            if (!errors_.isPending()) return;
            surface_.saveState(picture_);
            out.reports.push_back({statement, errors_.pendingError(), hashOf(picture_)});
        };
        std::int32_t refreshCounter = 100;
        pass_.run(steps_, refreshCounter);
        steps_.step(291, [&] { reader_.close(1); });
        checker_.onCheck = nullptr;
        surface_.saveState(out.surface);
        out.others = pass_.plotter().othersList();
        out.header = pass_.header();
        out.record = pass_.record();
        out.resumed = pass_.lastPassResumed();
        return out;
    }

private:
    platform::VirtualClock clock_;
    ErrorState errors_;
    DisplaySurface surface_{errors_, clock_};
    // Answers every report Yes; each is kept with the picture of its moment.
    RecordingChecker checker_{errors_, RecordingChecker::Mode::AnswerYes};
    StepRunner steps_{errors_, checker_};
    ItemReader reader_;
    RefreshPass pass_;
    DisplaySurface::State picture_;
};

// The first difference between two outcomes, or "" when there is none.
inline std::string firstDifference(const PassOutcome& resumed, const PassOutcome& plain) {
    if (resumed.reports.size() != plain.reports.size()) {
        return "reports: " + std::to_string(resumed.reports.size()) + " instead of " + std::to_string(plain.reports.size());
    }
    for (std::size_t i = 0; i < plain.reports.size(); ++i) {
        const ShownReport& a = resumed.reports[i];
        const ShownReport& b = plain.reports[i];
        if (a.statement != b.statement || a.error != b.error) {
            return "report " + std::to_string(i + 1) + ": " + std::to_string(a.statement) + ": " + std::to_string(a.error) +
                   " instead of " + std::to_string(b.statement) + ": " + std::to_string(b.error);
        }
        if (a.picture != b.picture) return "report " + std::to_string(i + 1) + " shown over another picture";
    }
    const DisplaySurface::State& a = resumed.surface;
    const DisplaySurface::State& b = plain.surface;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        if (a.pixels[i] != b.pixels[i]) {
            return "pixel at x " + std::to_string(i % DisplaySurface::kWidth) + ", y " + std::to_string(i / DisplaySurface::kWidth);
        }
    }
    if (a.palette != b.palette) return "palette";
    if (a.text.cursorRow != b.text.cursorRow || a.text.cursorColumn != b.text.cursorColumn ||
        a.text.lineBreakPending != b.text.lineBreakPending) {
        return "cursor";
    }
    if (!(a == b)) return "text state";
    if (!othersListAgrees(resumed.others, plain.others)) return "others list";
    if (!(resumed.record == plain.record)) return "record";
    if (!(resumed.header == plain.header)) return "header";
    return "";
}

// ------------------------------------------------------------ the files

inline const char* const kScenarioLog = "spots.log";
inline const char* const kScenarioOtherLog = "other.log";

// How often the rarer things happen in a scenario.
struct ScenarioMix {
    std::uint32_t longCallOneIn = 300;  // a call long enough to wrap the panel's row and scroll
    std::uint32_t overflowOneIn = 64;   // an SNR out of range: a report
};

// A call from a tiny alphabet, so that calls repeat, occur inside one
// another and match watched calls; now and then a long one that scrolls.
inline std::string scenarioCall(const Source& pick, const ScenarioMix& mix) {
    static const std::string kLetters = "QQ1AB";
    if (pick(mix.longCallOneIn) == 0) return std::string(60 + pick(700), 'W');
    std::string call;
    const std::uint32_t length = pick(7);
    for (std::uint32_t i = 0; i < length; ++i) call.push_back(kLetters[pick(static_cast<std::uint32_t>(kLetters.size()))]);
    return call;
}

inline std::string scenarioSetup(const Source& pick, const ScenarioMix& mix, const std::string& logName) {
    std::string text = logName + "\r\n";
    for (int k = 0; k < 6; ++k) text += scenarioCall(pick, mix) + "\r\n";
    return text;
}

// Records, mostly well formed; SNRs low enough to land on the text rows,
// odd items and line ends now and then.
inline std::string scenarioRecords(const Source& pick, const ScenarioMix& mix, std::uint32_t count) {
    static const std::vector<std::string> kTimes{"0000", "1234", "12:34", "2359", "9:05", "", "ab"};
    static const std::vector<std::string> kEnds{"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r", ","};
    std::string out;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string snr;
        switch (pick(8)) {
            case 0: snr = std::to_string(-30 - static_cast<int>(pick(12))); break;  // on the text rows
            case 1: snr = pick(mix.overflowOneIn / 8 + 1) == 0 ? "40000" : "7"; break;  // 6, Overflow
            case 2: snr = "x"; break;
            default: snr = std::to_string(static_cast<int>(pick(40)) - 15); break;
        }
        const std::string call = scenarioCall(pick, mix);
        const std::string& time = kTimes[pick(static_cast<std::uint32_t>(kTimes.size()))];
        out += call + ",FN42," + time + "," + snr;
        if (pick(50) == 0) out += ",extra";
        out += kEnds[pick(static_cast<std::uint32_t>(kEnds.size()))];
        if (pick(60) == 0) out += "\r\n";  // an empty line
    }
    return out;
}

inline std::string scenarioBytes(const Source& pick, std::uint32_t count) {
    static const std::string kMeaningful = "Q1AB,\r\n \t\"-0123456789.";
    std::string out;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t p = pick(100);
        if (p < 80) {
            out.push_back(kMeaningful[pick(static_cast<std::uint32_t>(kMeaningful.size()))]);
        } else if (p == 80 && pick(6) == 0) {
            out.push_back('\x1A');
        } else {
            out.push_back(static_cast<char>(pick(256)));
        }
    }
    return out;
}

inline std::string scenarioLog(const Source& pick, const ScenarioMix& mix) {
    return "Call,Locator,Time,SNR\r\n" + scenarioRecords(pick, mix, pick(120));
}

// Makes the files of a new scenario.
inline void startScenario(MemoryFiles& files, const Source& pick, const ScenarioMix& mix) {
    files.files.clear();
    files.add(kSetupFileName, scenarioSetup(pick, mix, kScenarioLog));
    files.add(kScenarioLog, scenarioLog(pick, mix));
}

// One change between two passes; returns what it was, for a failure message.
inline std::string changeFiles(MemoryFiles& files, const Source& pick, const ScenarioMix& mix) {
    const auto log = [&]() -> std::string* {
        auto it = files.files.find(kScenarioLog);
        return it == files.files.end() ? nullptr : &it->second->content;
    };
    std::string* content = log();
    switch (pick(13)) {
        case 0:
            return "nothing";
        case 1: case 2: case 3: case 4:
            if (content == nullptr) break;
            *content += scenarioRecords(pick, mix, 1 + pick(20));
            return "records appended";
        case 5: {
            if (content == nullptr) break;
            // Half a record: the writer is still at it.
            const std::string record = scenarioRecords(pick, mix, 1);
            *content += record.substr(0, pick(static_cast<std::uint32_t>(record.size())));
            return "part of a record appended";
        }
        case 6:
            if (content == nullptr) break;
            content->resize(pick(static_cast<std::uint32_t>(content->size() + 1)));
            return "log cut short";
        case 7: {
            if (content == nullptr || content->empty()) break;
            const std::uint32_t at = pick(static_cast<std::uint32_t>(content->size()));
            const std::string with = pick(2) == 0 ? scenarioRecords(pick, mix, 1) : scenarioBytes(pick, 1 + pick(8));
            const std::uint32_t length = pick(2) == 0 ? static_cast<std::uint32_t>(with.size()) : pick(20);
            content->replace(at, length, with.substr(0, pick(2) == 0 ? with.size() : std::min<std::size_t>(with.size(), length)));
            return "log rewritten in place";
        }
        case 8:
            files.add(kScenarioLog, scenarioLog(pick, mix));
            return "log replaced by another file";
        case 9:
            if (content == nullptr) {
                files.add(kScenarioLog, scenarioLog(pick, mix));
                return "log created again";
            }
            files.files.erase(kScenarioLog);
            return "log deleted";
        case 10:
            if (content == nullptr) break;
            *content += scenarioBytes(pick, 1 + pick(40));
            return "random bytes appended";
        case 11:
            files.add(kSetupFileName, scenarioSetup(pick, mix, pick(4) == 0 ? kScenarioOtherLog : kScenarioLog));
            if (pick(2) == 0) files.add(kScenarioOtherLog, scenarioLog(pick, mix));
            return "setup file rewritten";
        default:
            if (content == nullptr) break;
            if (content->size() > 2) content->insert(content->size() / 2, scenarioRecords(pick, mix, 1));
            return "a record inserted in the middle";
    }
    return "nothing (no log to change)";
}

}  // namespace kestrel::testing
