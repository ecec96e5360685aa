// The control thread as a whole, on the headless platform: start-up, the
// refresh cadence, keys, Pause, the closing prompt, the stop sequence and
// the error reports. All in virtual time.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Program.h"
#include "display/DisplaySurface.h"
#include "tests/support/ProgramTestSupport.h"

namespace kestrel {
namespace {

using platform::Answer;
using platform::Buttons;
using testing::ProgramRun;

constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kEscapeScan = 1;
// The first pass starts after the one-second wait of statement 65; an
// ordinary pass then takes the 0.1 s of statement 290.
constexpr std::int64_t kFirstPassStartMs = 1000;
constexpr std::int64_t kPassMs = 100;
// From an exit request to the end of the process: the stop watcher takes it
// up at its next tick (20 ms), the control thread parks within a 9 ms slice
// of delay, the next tick sees it parked, one park step in between.
constexpr std::int64_t kStopLatencyMs = 20 + 9 + 16 + 20;

std::vector<int> refreshPasses(const ProgramRun& run) {
    std::vector<int> numbers;
    for (const auto& pass : run.passes) {
        if (pass.refresh) numbers.push_back(pass.number);
    }
    return numbers;
}

TEST(ProgramStartUp, RunsInItsFolderWithTitleMenuAndSurface) {
    ProgramRun run;
    ASSERT_EQ(run.run(1), 0u);
    auto& headless = run.headless;

    EXPECT_EQ(headless.process().directories(), std::vector<std::string>{testing::appFixture("station")});
    EXPECT_EQ(headless.process().starts(), (std::vector<std::string>{"control", "companion"}));
    EXPECT_EQ(headless.process().companionPeriodMs(), 20u);
    EXPECT_EQ(headless.process().precisionSelections(), 1);
    EXPECT_EQ(headless.window().title(), "Kestrel V0.03 US Edition 13/07/15");
    // The menu bar went to the window found by the title.
    ASSERT_EQ(headless.menus().attached().size(), 1u);
    EXPECT_EQ(headless.menus().attached()[0].first, platform::HeadlessWindow::kHandle);
    // The surface is shown at its full size, cream where nothing is drawn.
    EXPECT_EQ(headless.window().pictureWidth(), 640);
    EXPECT_EQ(headless.window().pictureHeight(), 480);
    EXPECT_EQ(headless.window().pixel(0, 0), (std::array<std::uint8_t, 3>{255, 251, 207}));
    EXPECT_EQ(headless.window().pixel(639, 479), (std::array<std::uint8_t, 3>{255, 251, 207}));
    EXPECT_TRUE(headless.dialogs().boxes().empty());
}

TEST(ProgramStartUp, ClosingDuringTheFirstSecondEndsBeforeTheMenuBar) {
    ProgramRun run;
    run.headless.closeAt(500);
    EXPECT_EQ(run.run(), 0u);
    EXPECT_TRUE(run.passes.empty());
    EXPECT_TRUE(run.headless.menus().menus().empty());
    // The surface was never set up: the window keeps its black 640x400 area.
    EXPECT_EQ(run.headless.window().presentCount(), 0u);
    EXPECT_EQ(run.headless.window().pictureHeight(), 400);
    EXPECT_LE(run.endMs, 500 + kStopLatencyMs);
}

TEST(ProgramStartUp, CriticalErrorsEndTheProgramBeforeAnythingElse) {
    struct Case {
        int loadResult;
        const char* text;
    };
    const Case cases[] = {
        {259, "Cannot find dynamic library file"},
        {260, "Sub/Function does not exist in dynamic library"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loadResult);
        ProgramRun run;
        run.headless.menus().setLoadResult(c.loadResult);
        EXPECT_EQ(run.run(), 0u);
        const auto& boxes = run.headless.dialogs().boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Critical Error");
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].buttons, Buttons::Ok);
        // Nothing of the numbered steps ran: no title, no menu, no pass.
        EXPECT_TRUE(run.headless.window().titles().empty());
        EXPECT_TRUE(run.headless.menus().menus().empty());
        EXPECT_TRUE(run.passes.empty());
    }
}

TEST(ProgramLoop, RefreshesOnTheFirstPassThenEveryHundredth) {
    ProgramRun run;
    // 25 s of virtual time: fewer pictures keep the run quick.
    constexpr std::int64_t kTickMs = 500;
    run.headless.process().setCompanionPeriodMs(kTickMs);
    ASSERT_EQ(run.run(250), 0u);
    EXPECT_EQ(refreshPasses(run), (std::vector<int>{1, 101, 201}));
    // The exit request waits for the next tick: a few more passes may run.
    ASSERT_GE(run.passes.size(), 250u);
    // Ordinary passes idle at a tenth of a second each.
    EXPECT_EQ(run.passes[0].endMs, kFirstPassStartMs + kPassMs);
    EXPECT_EQ(run.passes[249].endMs, kFirstPassStartMs + 250 * kPassMs);
    EXPECT_LE(run.endMs, run.passes[249].endMs + 2 * kTickMs + 9 + 16);
}

TEST(ProgramLoop, RefreshPlotsTheLogOnTheSurface) {
    ProgramRun run;
    std::uint8_t dotIndex = 0;
    run.onPass = [&](Program& program, const testing::PassSeen&) {
        // Watched call 1 at 10:42 and 3 dB lands at pixel (289, 196) in watch colour 2.
        dotIndex = program.surface().pixel(289, 196);
    };
    ASSERT_EQ(run.run(1), 0u);
    EXPECT_EQ(dotIndex, 2);
}

// The window is given a picture only when the surface has changed, and
// then within a tick: at the end of every pass (five ticks after the
// drawing of a refresh) the window shows exactly what the surface shows,
// as it does when every tick presents (the plain path); while the ordinary
// passes draw nothing, nothing is presented.
TEST(ProgramPresentation, OnlyChangesArePresentedAndEachAtOnce) {
    struct Seen {
        std::vector<std::vector<std::uint8_t>> windowPictures;
        std::vector<std::uint64_t> presents;
    };
    const auto runWith = [](ProgramOptions::Presentation presentation, Seen& seen) {
        ProgramRun run;
        run.presentation = presentation;
        run.onPass = [&](Program& program, const testing::PassSeen& pass) {
            std::vector<std::uint8_t> surface;
            program.surface().snapshot(surface);
            EXPECT_TRUE(run.headless.window().picture() == surface)
                << "pass " << pass.number << ": the window does not show the surface";
            seen.windowPictures.push_back(run.headless.window().picture());
            seen.presents.push_back(run.headless.window().presentCount());
        };
        EXPECT_EQ(run.run(230), 0u);
        EXPECT_EQ(refreshPasses(run), (std::vector<int>{1, 101, 201}));
    };
    Seen onChange, everyTick;
    runWith(ProgramOptions::Presentation::OnChange, onChange);
    runWith(ProgramOptions::Presentation::EveryTick, everyTick);
    ASSERT_EQ(onChange.windowPictures.size(), everyTick.windowPictures.size());
    for (std::size_t i = 0; i < onChange.windowPictures.size(); ++i) {
        EXPECT_TRUE(onChange.windowPictures[i] == everyTick.windowPictures[i]) << "pass " << i + 1;
    }
    // Pass 1 draws the first picture; each refresh draws again (the same
    // picture of an unchanged log: counted as a change, presented once).
    // The passes between draw nothing.
    for (std::size_t i = 1; i < onChange.presents.size(); ++i) {
        const bool refresh = i == 100 || i == 200;
        if (refresh) {
            EXPECT_GT(onChange.presents[i], onChange.presents[i - 1]) << "pass " << i + 1;
        } else {
            EXPECT_EQ(onChange.presents[i], onChange.presents[i - 1]) << "pass " << i + 1 << " presented";
        }
    }
    EXPECT_LE(onChange.presents.back(), 10u);
    EXPECT_GE(everyTick.presents.back(), 5u * 229u) << "the plain path presents at every tick";
}

// Keys waiting before the first pass, and how many passes run before the
// program stops at the closing prompt (-1: it never does).
struct KeyCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> keys;
    int passesBeforePrompt;
};

class ProgramKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ProgramKeys, TakesOneKeyPerPassAndStopsAtEscape) {
    const KeyCase& c = GetParam();
    ProgramRun run;
    for (const auto& [charCode, scanCode] : c.keys) run.headless.window().pressKey(charCode, scanCode);
    // Whatever happens, the close button ends the run after 8 passes' time.
    const std::int64_t closeAt = kFirstPassStartMs + 8 * kPassMs + 50;
    run.headless.closeAt(closeAt);
    ASSERT_EQ(run.run(), 0u);

    if (c.passesBeforePrompt < 0) {
        EXPECT_EQ(run.passes.size(), 8u);
    } else {
        EXPECT_EQ(run.passes.size(), static_cast<std::size_t>(c.passesBeforePrompt));
    }
    // One key leaves the queue per pass, and only one.
    for (const auto& pass : run.passes) {
        const auto taken = static_cast<unsigned>(std::min<std::size_t>(pass.number, c.keys.size()));
        EXPECT_EQ(pass.keysWaiting, std::min<unsigned>(15, static_cast<unsigned>(c.keys.size())) - taken)
            << "pass " << pass.number;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramKeys,
    ::testing::Values(KeyCase{"EscapeAlone", {{kEscape, kEscapeScan}}, 0},
                      KeyCase{"EscapeBehindTwoKeys", {{'a', 30}, {'b', 48}, {kEscape, kEscapeScan}}, 2},
                      KeyCase{"OtherKeysAreIgnored", {{'a', 30}, {'q', 16}, {13, 28}}, -1},
                      // A key without a character code reads as code 0 and its
                      // scan code: not Escape, even with Escape's scan code.
                      KeyCase{"ScanCodeOfEscapeAloneIsNotEscape", {{0, kEscapeScan}}, -1},
                      // Ctrl+[ gives code 27 with another scan code: it is Escape.
                      KeyCase{"CodeTwentySevenIsEscape", {{kEscape, 26}}, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

TEST(ProgramKeys, SixteenthWaitingKeyIsDropped) {
    ProgramRun run;
    for (int i = 0; i < 15; ++i) run.headless.window().pressKey('a', 30);
    // Escape arrives when 15 wait: it is lost, so the program never stops.
    run.headless.window().pressKey(kEscape, kEscapeScan);
    ASSERT_EQ(run.run(20), 0u);
    EXPECT_EQ(run.passes.size(), 20u);
    EXPECT_EQ(run.passes[0].keysWaiting, 14u);
    EXPECT_EQ(run.passes[19].keysWaiting, 0u);
}

TEST(ProgramKeys, PauseHoldsTheLoopUntilAKeyThatIsNotQueued) {
    ProgramRun run;
    const std::int64_t pauseAt = kFirstPassStartMs + 3 * kPassMs + 40;  // inside the wait of pass 4
    const std::int64_t resumeAt = pauseAt + 5000;
    run.headless.pauseAt(pauseAt);
    run.headless.keyAt(resumeAt, 'x', 45);
    ASSERT_EQ(run.run(8), 0u);

    ASSERT_EQ(run.passes.size(), 8u);
    // Pass 4 is held from the Pause press until the key.
    EXPECT_EQ(run.passes[2].endMs, kFirstPassStartMs + 3 * kPassMs);
    EXPECT_GE(run.passes[3].endMs, resumeAt);
    EXPECT_LE(run.passes[3].endMs, resumeAt + kPassMs);
    // The key that released the hold never reached the queue.
    for (const auto& pass : run.passes) EXPECT_EQ(pass.keysWaiting, 0u) << "pass " << pass.number;
}

TEST(ProgramKeys, CloseButtonEndsAPausedProgram) {
    ProgramRun run;
    run.headless.pauseAt(kFirstPassStartMs + 250);
    run.headless.closeAt(kFirstPassStartMs + 2000);
    ASSERT_EQ(run.run(), 0u);
    EXPECT_EQ(run.passes.size(), 2u);
    EXPECT_LE(run.endMs, kFirstPassStartMs + 2000 + kStopLatencyMs);
}

TEST(ProgramStop, CloseInsideTheWaitParksWithinASlice) {
    // Exit requests at different moments of a pass's 100 ms wait.
    for (const std::int64_t offset : {1, 33, 58, 99}) {
        SCOPED_TRACE(offset);
        ProgramRun run;
        const std::int64_t closeAt = kFirstPassStartMs + 4 * kPassMs + offset;
        run.headless.closeAt(closeAt);
        ASSERT_EQ(run.run(), 0u);
        EXPECT_GE(run.endMs, closeAt);
        EXPECT_LE(run.endMs, closeAt + kStopLatencyMs);
    }
}

// ---------------------------------------------------------------- the closing prompt

// Row 30 of a freshly set-up surface after the closing sequence, as RGB.
std::vector<std::uint8_t> expectedPromptRow() {
    ErrorState errors;
    platform::VirtualClock clock;
    DisplaySurface surface(errors, clock);
    surface.selectMode();
    surface.clear();
    surface.setPaletteEntry(0, 3358271);
    surface.setPaletteEntry(14, 4144959);
    surface.setPaletteEntry(15, 0);
    surface.setTextView(30, 30);
    surface.writeText("", true);
    surface.writeText("Press any key to continue", false);
    std::vector<std::uint8_t> rgb;
    surface.snapshot(rgb);
    return {rgb.begin() + 464 * 640 * 3, rgb.end()};
}

std::vector<std::uint8_t> promptRowShown(const ProgramRun& run) {
    const auto& picture = run.headless.window().picture();
    if (picture.size() != 640u * 480u * 3u) return {};
    return {picture.begin() + 464 * 640 * 3, picture.end()};
}

TEST(ProgramEnd, PromptWaitsForTheNextKey) {
    ProgramRun run;
    run.headless.window().pressKey(kEscape, kEscapeScan);
    const std::int64_t keyAt = kFirstPassStartMs + 3000;
    run.headless.keyAt(keyAt, 'y', 21);
    ASSERT_EQ(run.run(), 0u);
    EXPECT_TRUE(run.passes.empty());
    EXPECT_EQ(promptRowShown(run), expectedPromptRow());
    // Looked for every 100 ms, then the stop sequence.
    EXPECT_GE(run.endMs, keyAt);
    EXPECT_LE(run.endMs, keyAt + 100 + kStopLatencyMs);
}

TEST(ProgramEnd, KeysTypedBeforeThePromptDoNotCount) {
    ProgramRun run;
    run.headless.window().pressKey(kEscape, kEscapeScan);
    run.headless.window().pressKey('a', 30);
    run.headless.window().pressKey('b', 48);
    const std::int64_t keyAt = kFirstPassStartMs + 2000;
    run.headless.keyAt(keyAt, 'c', 46);
    ASSERT_EQ(run.run(), 0u);
    EXPECT_GE(run.endMs, keyAt);
    EXPECT_EQ(promptRowShown(run), expectedPromptRow());
}

TEST(ProgramEnd, CloseButtonEndsThePrompt) {
    ProgramRun run;
    run.headless.window().pressKey(kEscape, kEscapeScan);
    const std::int64_t closeAt = kFirstPassStartMs + 1500;
    run.headless.closeAt(closeAt);
    ASSERT_EQ(run.run(), 0u);
    EXPECT_GE(run.endMs, closeAt);
    EXPECT_LE(run.endMs, closeAt + 100 + kStopLatencyMs);
}

// ---------------------------------------------------------------- error reports

TEST(ProgramErrors, RaisedErrorIsReportedOnceAtTheNextStep) {
    struct Case {
        std::int64_t raised;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {53, "Unhandled Error #53", "Line:117\nFile not found\nContinue?"},
        {0, "Unhandled Error #5", "Line:117\nIllegal function call\nContinue?"},
        {-3, "Unhandled Error #5", "Line:117\nIllegal function call\nContinue?"},
        {1234, "Unhandled Error #1234", "Line:117\nUnprintable error\nContinue?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raised);
        ProgramRun run;
        // Raised between passes: the next step is the loop head, 117.
        run.onPass = [&](Program& program, const testing::PassSeen& pass) {
            if (pass.number == 2) program.errors().raiseError(c.raised);
        };
        ASSERT_EQ(run.run(5), 0u);
        const auto& boxes = run.headless.dialogs().boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].buttons, Buttons::YesNo);
        // Yes: the loop goes on as before.
        EXPECT_EQ(run.passes.size(), 5u);
    }
}

// A log missing for two refresh passes, then created: each of those passes
// reports the open, the header and the end test once and goes on with no
// record drawn; the third draws the log, without a restart.
TEST(ProgramErrors, MissingSpotLogReportsThreeTimesAPassAndIsDrawnOnceBack) {
    std::string folder = ::testing::TempDir() + "kestrel_nolog_XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    std::filesystem::copy_file(testing::appFixture("station/KestrelUS003.set"), folder + "/KestrelUS003.set");
    ProgramRun run(folder);
    run.headless.process().setCompanionPeriodMs(500);  // fewer pictures, a quicker run
    std::vector<std::size_t> boxesAfterRefresh;
    std::vector<int> dotAfterRefresh;
    run.onPass = [&](Program& program, const testing::PassSeen& pass) {
        if (!pass.refresh) return;
        boxesAfterRefresh.push_back(run.headless.dialogs().boxes().size());
        // Watched call 1 at 10:42 and 3 dB: watch colour 2 at (289, 196).
        dotAfterRefresh.push_back(program.surface().pixel(289, 196));
        if (boxesAfterRefresh.size() == 2) {
            std::filesystem::copy_file(testing::appFixture("station/spots.log"), folder + "/spots.log");
        }
        if (boxesAfterRefresh.size() == 3) program.requestExit();
    };
    ASSERT_EQ(run.run(), 0u);
    std::filesystem::remove_all(folder);

    EXPECT_EQ(boxesAfterRefresh, (std::vector<std::size_t>{3, 6, 6}));
    EXPECT_EQ(run.reportedStatements(), (std::vector<std::uint32_t>{239, 240, 241, 239, 240, 241}));
    std::vector<std::string> captions;
    for (const auto& box : run.headless.dialogs().boxes()) captions.push_back(box.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Unhandled Error #53", "Unhandled Error #52", "Unhandled Error #52",
                                                  "Unhandled Error #53", "Unhandled Error #52", "Unhandled Error #52"}));
    ASSERT_EQ(dotAfterRefresh.size(), 3u);
    EXPECT_NE(dotAfterRefresh[0], 2) << "no record is drawn while the log is missing";
    EXPECT_NE(dotAfterRefresh[1], 2);
    EXPECT_EQ(dotAfterRefresh[2], 2) << "the log that came back is drawn";
}

TEST(ProgramErrors, MissingSetupFileReportsEachOfItsSteps) {
    std::string folder = ::testing::TempDir() + "kestrel_empty_XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    ProgramRun run(folder);
    run.headless.dialogs().setPolicy([&](const platform::ShownBox&) {
        return run.headless.dialogs().boxes().size() < 8 ? Answer::Yes : Answer::No;
    });
    ASSERT_EQ(run.run(), 0u);
    EXPECT_EQ(run.reportedStatements(), (std::vector<std::uint32_t>{146, 147, 148, 149, 150, 151, 152, 153}));
    const auto& boxes = run.headless.dialogs().boxes();
    EXPECT_EQ(boxes[0].caption, "Unhandled Error #53");
    EXPECT_EQ(boxes[1].caption, "Unhandled Error #52");
}

TEST(ProgramErrors, NoEndsTheProgramAtOnce) {
    ProgramRun run("no_log");
    run.headless.dialogs().queueAnswer(Answer::No);
    ASSERT_EQ(run.run(), 0u);
    EXPECT_EQ(run.headless.dialogs().boxes().size(), 1u);
    // Parked at the report; the stop watcher ends the process at its next ticks.
    EXPECT_LE(run.endMs, kFirstPassStartMs + 2 * 20);
}

TEST(ProgramErrors, ABoxThatCannotBeShownCountsAsYes) {
    ProgramRun run;
    run.headless.dialogs().queueAnswer(Answer::NotShown);
    run.onPass = [&](Program& program, const testing::PassSeen& pass) {
        if (pass.number == 1) program.errors().raiseError(6);
    };
    ASSERT_EQ(run.run(3), 0u);
    EXPECT_EQ(run.headless.dialogs().boxes().size(), 1u);
    EXPECT_EQ(run.passes.size(), 3u);
}

}  // namespace
}  // namespace kestrel
