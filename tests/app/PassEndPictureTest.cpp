// kestrel-render writes its picture at the end of a refresh pass from the
// surface's index plane and palette (copyIndexPlane, paletteEntry) rather
// than from snapshot(). That is the same picture only if nothing is put off
// then: copyIndexPlane writes put-off text first, snapshot() shows the
// pixels as they stand. Over passes that read, resume, report and ring,
// the two must agree at every refresh pass's end, and taking the plane must
// change nothing that a later snapshot shows.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/ProgramTestSupport.h"
#include "tests/support/ResumeScenario.h"
#include "tests/support/ScratchDir.h"

namespace kestrel {
namespace {

std::vector<std::uint8_t> throughPalette(const DisplaySurface& surface) {
    std::vector<std::uint8_t> indices;
    surface.copyIndexPlane(indices);
    std::vector<std::uint8_t> rgb;
    for (const std::uint8_t index : indices) {
        const std::array<std::uint8_t, 3> colour = surface.paletteEntry(index & 0x0F);
        rgb.insert(rgb.end(), colour.begin(), colour.end());
    }
    return rgb;
}

TEST(PassEndPicture, TheIndexPlaneThroughThePaletteIsTheSnapshot) {
    std::mt19937 rng(3);
    const testing::Source pick = [&rng](std::uint32_t n) { return n == 0 ? 0u : static_cast<std::uint32_t>(rng() % n); };
    const testing::ScenarioMix mix;
    testing::ScratchDir dir;
    dir.file("KestrelUS003.set", testing::scenarioSetup(pick, mix, "spots.log"));
    // Odd records, scrolls and reports, and a bell, which the latest-spot
    // field shows until the next record.
    std::string log = "Call,Locator,Time,SNR\r\n" + testing::scenarioRecords(pick, mix, 3000) + "Q1\aB,FN42,1200,3\r\n";
    dir.file("spots.log", log);

    testing::ProgramRun run(dir.path());
    run.presentation = ProgramOptions::Presentation::None;
    run.headless.clock().setTimeLimitMs(INT64_MAX);
    int refreshes = 0;
    run.onPass = [&](Program& program, const testing::PassSeen& pass) {
        if (!pass.refresh) return;
        SCOPED_TRACE("refresh " + std::to_string(refreshes + 1));
        std::vector<std::uint8_t> before, after;
        program.surface().snapshot(before);
        EXPECT_TRUE(throughPalette(program.surface()) == before) << "the plane differs from the snapshot";
        program.surface().snapshot(after);
        EXPECT_TRUE(after == before) << "taking the plane changed the picture";
        // The next pass reads records appended whole, then a record cut
        // short at its end, then the log rewritten.
        if (refreshes == 0) dir.file("spots.log", log += testing::scenarioRecords(pick, mix, 200));
        if (refreshes == 1) dir.file("spots.log", log += "Q1AB,FN42,12");
        if (refreshes == 2) dir.file("spots.log", "Call,Locator,Time,SNR\r\n" + testing::scenarioRecords(pick, mix, 500));
        if (++refreshes == 4) program.requestExit();
    };
    run.run();
    EXPECT_EQ(refreshes, 4);
}

}  // namespace
}  // namespace kestrel
