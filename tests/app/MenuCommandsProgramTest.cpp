// The menu commands inside the whole program, on the headless platform: the
// bar is built at start-up and attached to the window, highlights at virtual
// times start Notepad once each, and a missing menu function ends the
// program before the loop.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "platform/headless/HeadlessPlatform.h"

namespace kestrel {
namespace {

using platform::HeadlessPlatform;

const std::string kFolder = KESTREL_SOURCE_DIR "/tests/app/fixtures/menu_commands";

struct ProgramRun : ::testing::Test {
    HeadlessPlatform headless;

    void SetUp() override {
        headless.process().setProgramPath(kFolder + "/kestrel.exe");
        headless.process().applyDirectoryChanges(true);
    }
    std::optional<std::uint32_t> run() {
        return headless.run([](platform::Platform& p) { runProgram(p); });
    }
    // Highlights an item from `fromMs` to `toMs`, as a held mouse button would.
    void hold(std::uint32_t position, std::int64_t fromMs, std::int64_t toMs) {
        headless.at(fromMs, [this, position] { headless.menus().setHighlighted(position, true); });
        headless.at(toMs, [this, position] { headless.menus().setHighlighted(position, false); });
    }
};

TEST_F(ProgramRun, BarIsAttachedToTheProgramWindow) {
    headless.closeAt(2000);
    ASSERT_EQ(run(), std::optional<std::uint32_t>(0));

    ASSERT_EQ(headless.menus().menus().size(), 1u);
    const auto& bar = headless.menus().menus()[0];
    ASSERT_EQ(bar.items.size(), 2u);
    EXPECT_EQ(bar.items[0].label, "Edit setup file");
    EXPECT_EQ(bar.items[1].label, "Help");
    ASSERT_EQ(headless.menus().attached().size(), 1u);
    EXPECT_EQ(headless.menus().attached()[0].first, platform::HeadlessWindow::kHandle);
    EXPECT_EQ(headless.menus().attached()[0].second, bar.handle);
    EXPECT_TRUE(headless.shell().executions().empty());
    EXPECT_TRUE(headless.dialogs().boxes().empty());
}

TEST_F(ProgramRun, EachHeldItemOpensItsFileOnce) {
    hold(0, 2000, 3000);  // ten polls with "Edit setup file" highlighted
    hold(1, 3500, 4500);
    headless.closeAt(5000);
    ASSERT_EQ(run(), std::optional<std::uint32_t>(0));

    const auto started = headless.shell().started();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].file, "CMD");
    EXPECT_EQ(started[0].parameters, "/C start notepad KestrelUS003.set");
    EXPECT_EQ(started[1].file, "CMD");
    EXPECT_EQ(started[1].parameters, "/C start notepad Kestrel Help.txt");
    // The whole line was tried first each time, and failed.
    ASSERT_EQ(headless.shell().executions().size(), 4u);
    EXPECT_EQ(headless.shell().executions()[0].file, "CMD /C start notepad KestrelUS003.set");
    EXPECT_EQ(headless.shell().executions()[2].file, "CMD /C start notepad Kestrel Help.txt");
    const std::vector<platform::ProcessHandle> handles{started[0].handle, started[1].handle};
    EXPECT_EQ(headless.shell().waits(), handles);
    EXPECT_EQ(headless.shell().closes(), handles);
    EXPECT_TRUE(headless.dialogs().boxes().empty());
}

TEST_F(ProgramRun, PauseHoldsTheMenuCommands) {
    headless.pauseAt(1800);
    hold(0, 2000, 2500);  // seen by no poll: the loop is frozen
    headless.keyAt(3000, 'x', 45);
    headless.closeAt(4000);
    ASSERT_EQ(run(), std::optional<std::uint32_t>(0));
    EXPECT_TRUE(headless.shell().executions().empty());
}

struct CriticalCase {
    int loadResult;
    const char* message;
};

void PrintTo(const CriticalCase& c, std::ostream* os) { *os << "load result " << c.loadResult; }

class CriticalRun : public ProgramRun, public ::testing::WithParamInterface<CriticalCase> {};

TEST_P(CriticalRun, EndsBeforeTheLoopWithCodeZero) {
    headless.menus().setLoadResult(GetParam().loadResult);
    ASSERT_EQ(run(), std::optional<std::uint32_t>(0));

    ASSERT_EQ(headless.dialogs().boxes().size(), 1u);
    const auto& box = headless.dialogs().boxes()[0];
    EXPECT_EQ(box.caption, "Critical Error");
    EXPECT_EQ(box.text, GetParam().message);
    EXPECT_EQ(box.buttons, platform::Buttons::Ok);
    // Nothing of statement 7 onwards ran.
    EXPECT_TRUE(headless.window().titles().empty());
    EXPECT_TRUE(headless.menus().menus().empty());
}

INSTANTIATE_TEST_SUITE_P(Load, CriticalRun,
                         ::testing::Values(CriticalCase{259, "Cannot find dynamic library file"},
                                           CriticalCase{260, "Sub/Function does not exist in dynamic library"}),
                         [](const ::testing::TestParamInfo<CriticalCase>& param) {
                             return "Error" + std::to_string(param.param.loadResult);
                         });

}  // namespace
}  // namespace kestrel
