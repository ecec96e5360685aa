// kestrel-render runs a single refresh pass with Resume::Off, since no later
// pass could resume from its checkpoints. The whole program's first refresh
// pass must then show and report exactly what it shows with Resume::On:
// the picture at the pass's end, every report with its text and the virtual
// time it came at (a bell's pause moves that clock), and the time the pass
// ended. The logs are long enough for many checkpoints at the default
// interval, so that the resuming program takes them while it reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/ProgramTestSupport.h"
#include "tests/support/ResumeScenario.h"
#include "tests/support/ScratchDir.h"

namespace kestrel {
namespace {

struct FirstRefresh {
    std::vector<std::uint8_t> picture;
    std::vector<platform::ShownBox> boxes;
    std::int64_t endMs = -1;  // of the pass
    std::optional<std::uint32_t> exitCode;
};

FirstRefresh runFirstRefresh(const std::string& folder, RefreshPass::Resume resume) {
    testing::ProgramRun run(folder);
    run.presentation = ProgramOptions::Presentation::None;
    run.resume = resume;
    // A bell in the others list pauses at every rewrite of the list.
    run.headless.clock().setTimeLimitMs(INT64_MAX);
    FirstRefresh seen;
    run.onPass = [&](Program& program, const testing::PassSeen& pass) {
        if (!pass.refresh || seen.endMs >= 0) return;
        program.surface().snapshot(seen.picture);
        seen.boxes = run.headless.dialogs().boxes();
        seen.endMs = pass.endMs;
        program.requestExit();
    };
    seen.exitCode = run.run();
    return seen;
}

// Usual records of watched and other calls, a stretch of odd ones, now and
// then a bell in a call.
std::string usualLog(std::uint32_t count, std::uint32_t bellOneIn) {
    static const char* const kCalls[] = {"Q1AAA", "Q9ZZZ", "Q6FFF", "Q2BBB", "QX7", "\"Q3,CCC\""};
    std::mt19937 rng(11);
    std::string log = "Call,Band,Time,SNR\r\n";
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string call = kCalls[rng() % 6];
        if (bellOneIn != 0 && rng() % bellOneIn == 0) call = "Q2B\aBB";
        const unsigned time = static_cast<unsigned>(rng() % 24) * 100 + static_cast<unsigned>(rng() % 60);
        std::string hhmm = std::to_string(10000 + time).substr(1);
        log += call + ",20m," + hhmm + "," + std::to_string(static_cast<int>(rng() % 50) - 25) + "\r\n";
    }
    return log;
}

std::string scenarioLog(std::uint32_t seed, std::uint32_t count) {
    std::mt19937 rng(seed);
    const testing::Source pick = [&rng](std::uint32_t n) { return n == 0 ? 0u : static_cast<std::uint32_t>(rng() % n); };
    testing::ScenarioMix mix;
    mix.overflowOneIn = 4000;
    return "Call,Locator,Time,SNR\r\n" + testing::scenarioRecords(pick, mix, count);
}

struct Case {
    const char* why;
    std::string log;
};

TEST(OnePassResumeOff, TheFirstRefreshShowsAndReportsWhatAResumingProgramDoes) {
    const std::string setup = "spots.log\r\nQ1AAA\r\nQ2BBB\r\nQ3CCC\r\nQ4DDD\r\nQ5EEE\r\nQ6FFF\r\n";
    const Case cases[] = {
        {"usual records only: checkpoints all through the log", usualLog(60000, 0)},
        {"bells now and then: each pauses the clock, checkpoints go on", usualLog(30000, 10000)},
        {"odd items, line ends, scrolls and reports: checkpoints stop at the first", scenarioLog(5, 20000)},
        {"the log ends in a cut-short record", usualLog(20000, 0) + "Q1AAA,20m,12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_GT(c.log.size(), 4 * PassResume::kDefaultMinInterval);
        testing::ScratchDir dir;
        dir.file("KestrelUS003.set", setup);
        dir.file("spots.log", c.log);
        const FirstRefresh resuming = runFirstRefresh(dir.path(), RefreshPass::Resume::On);
        const FirstRefresh plain = runFirstRefresh(dir.path(), RefreshPass::Resume::Off);
        ASSERT_GE(resuming.endMs, 0) << "no refresh pass ended";
        EXPECT_EQ(plain.exitCode, resuming.exitCode);
        EXPECT_EQ(plain.endMs, resuming.endMs);
        EXPECT_TRUE(plain.picture == resuming.picture) << "the pictures differ";
        ASSERT_EQ(plain.boxes.size(), resuming.boxes.size());
        for (std::size_t i = 0; i < plain.boxes.size(); ++i) {
            EXPECT_EQ(plain.boxes[i].caption, resuming.boxes[i].caption) << "report " << i;
            EXPECT_EQ(plain.boxes[i].text, resuming.boxes[i].text) << "report " << i;
            EXPECT_EQ(plain.boxes[i].atMs, resuming.boxes[i].atMs) << "report " << i;
        }
    }
}

}  // namespace
}  // namespace kestrel
