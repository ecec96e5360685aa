// A refresh pass that starts where the pass before it stood must give
// exactly what reading the log from its start gives: the picture, the text
// state, the others list, the record carried on, and every report with its
// statement, its error and the picture it was shown over.
//
// Random scenarios (fixed seeds) change the files between passes as a
// decoder, an editor or the operator would; after every pass the resuming
// rig is compared with a rig that always reads from the start, searching
// the others list plainly. Checkpoints are made close together and the
// reader's blocks are small now and then, so that checkpoints meet cut-short
// records, block edges and line ends waiting for their second byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "tests/support/ResumeScenario.h"

namespace kestrel::testing {
namespace {

struct Totals {
    int scenarios = 0;
    int passes = 0;
    int resumed = 0;
};

// Runs one scenario; false (with a failure) at the first pass that differs.
bool runScenario(std::uint32_t seed, const ScenarioMix& mix, Totals& totals) {
    std::mt19937 rng(seed);
    const Source pick = [&rng](std::uint32_t n) { return n == 0 ? 0u : static_cast<std::uint32_t>(rng() % n); };

    MemoryFiles files;
    startScenario(files, pick, mix);
    const std::uint64_t interval = 1 + pick(300);
    const std::size_t blockSize = pick(3) == 0 ? 1 + pick(40) : ItemReader::kDefaultBlockSize;
    PassRig resuming(files, RefreshPass::Resume::On, interval, blockSize);
    PassRig plain(files, RefreshPass::Resume::Off, 1, ItemReader::kDefaultBlockSize);

    const std::uint32_t passes = 5 + pick(16);
    std::string changes = "start";
    for (std::uint32_t p = 0; p < passes; ++p) {
        if (p > 0) changes += ", " + changeFiles(files, pick, mix);
        const PassOutcome a = resuming.pass();
        const PassOutcome b = plain.pass();
        ++totals.passes;
        totals.resumed += a.resumed ? 1 : 0;
        const std::string difference = firstDifference(a, b);
        if (!difference.empty()) {
            ADD_FAILURE() << "seed " << seed << ", pass " << p + 1 << (a.resumed ? " (resumed)" : " (from the start)")
                          << ": " << difference << "\nchanges: " << changes << "\ninterval " << interval
                          << ", block size " << blockSize;
            return false;
        }
    }
    ++totals.scenarios;
    return true;
}

// Under the sanitizers every pass runs several times slower: fewer
// scenarios there, the full number in the plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::uint32_t kScenarios = 80;
#else
constexpr std::uint32_t kScenarios = 400;
#endif

TEST(RefreshPassResumeTest, EveryPassEqualsAPassFromTheStart) {
    Totals totals;
    for (std::uint32_t seed = 1; seed <= kScenarios; ++seed) {
        // A quarter of the scenarios with many long calls: their scrolls use
        // what the surface shows, which no checkpoint may skip.
        const ScenarioMix mix = seed % 4 == 0 ? ScenarioMix{12, 64} : ScenarioMix{};
        if (!runScenario(seed, mix, totals)) break;
    }
    // The comparison means something only if many passes did resume.
    EXPECT_GT(totals.resumed, totals.passes / 4);
    std::printf("%d scenarios, %d passes, %d resumed\n", totals.scenarios, totals.passes, totals.resumed);
}

// A record whose last item is read up to an end mark leaves the reader at
// its end for the rest of the pass, though more bytes follow the mark: a
// pass resumed there would read one more record and report 62. The pass
// resumes from the record before instead. (The block size does not matter.)
TEST(RefreshPassResumeTest, ARecordEndingAtTheEndMarkIsNoPlaceToResume) {
    for (const std::size_t blockSize : {std::size_t{1}, ItemReader::kDefaultBlockSize}) {
        MemoryFiles files;
        files.add(kSetupFileName, std::string(kScenarioLog) + "\r\nAB\r\n\r\n\r\n\r\n\r\n\r\n");
        files.add(kScenarioLog, "Call,Locator,Time,SNR\r\nQ1,FN42,1234,5\r\nQQ,FN42,2359,7\x1A" "B1,FN42,0000,3\r\n");
        PassRig resuming(files, RefreshPass::Resume::On, 1, blockSize);
        PassRig plain(files, RefreshPass::Resume::Off, 1, ItemReader::kDefaultBlockSize);
        for (int p = 1; p <= 3; ++p) {
            const PassOutcome a = resuming.pass();
            const PassOutcome b = plain.pass();
            EXPECT_EQ(firstDifference(a, b), "") << "block size " << blockSize << ", pass " << p;
            EXPECT_TRUE(b.reports.empty()) << "block size " << blockSize << ", pass " << p;
            EXPECT_EQ(a.resumed, p > 1) << "block size " << blockSize << ", pass " << p;
        }
    }
}

}  // namespace
}  // namespace kestrel::testing
