// The headless backend's own behaviour, which the program tests rely on:
// the virtual clock's event order, the menu layer's records and queries,
// the shell's default rule and the end of a run.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/HeadlessPlatform.h"

namespace kestrel::platform {
namespace {

// Pins down the headless backend piece by piece: clock, run, window, menus and shell. Time is
// virtual and moves when the code under test sleeps, and due events run inside that sleep. A run
// ends with an exit code, or without one when the time limit stops it. Window, menus and shell
// keep what they were given, so a test acts first and then reads the records back.
TEST(VirtualClock, RunsEventsInTimeOrderFromInsideSleeps) {
    VirtualClock clock;
    std::vector<std::string> seen;
    clock.at(30, [&] { seen.push_back("once@" + std::to_string(clock.nowMs())); });
    clock.every(20, [&] { seen.push_back("tick@" + std::to_string(clock.nowMs())); });
    clock.at(40, [&] { seen.push_back("late@" + std::to_string(clock.nowMs())); });
    clock.sleepMs(45);
    EXPECT_EQ(clock.nowMs(), 45);
    // At 40 the once-event scheduled before the tick's second round runs first.
    EXPECT_EQ(seen, (std::vector<std::string>{"tick@20", "once@30", "late@40", "tick@40"}));
    seen.clear();
    // The clock goes from 45 to -55, yet the time slept stays 45: it adds up sleeps and does not
    // follow the clock's reading.
    clock.jump(-100);
    EXPECT_EQ(clock.nowMs(), -55);
    EXPECT_TRUE(seen.empty()) << "a jump runs nothing";
    EXPECT_EQ(clock.sleptMs(), 45);
}

TEST(VirtualClock, TimeLimitAbortsTheRun) {
    HeadlessPlatform headless;
    headless.clock().setTimeLimitMs(1000);
    const auto code = headless.run([](Platform& p) {
        // The loop has no way out of its own, so only the limit met inside a sleep can end the
        // run; it then yields no code but a reason.
        for (;;) p.clock.sleepMs(100);
    });
    EXPECT_FALSE(code.has_value());
    EXPECT_NE(headless.abortReason(), nullptr);
}

TEST(HeadlessPlatform, ExitFromTheCompanionEndsTheRunWithItsCode) {
    HeadlessPlatform headless;
    int ticks = 0;
    const auto code = headless.run([&](Platform& p) {
        // The companion runs at 20, 40 and 60. The main loop sleeps to 16, 32, 48 and 64, so the
        // third tick falls inside the fourth sleep and the clock stops at 60, not 64.
        p.process.startCompanion(
            [&] {
                if (++ticks == 3) p.process.exitProcess(0);
            },
            20);
        for (;;) p.clock.sleepMs(16);
    });
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(headless.clock().nowMs(), 60);
}

TEST(HeadlessPlatform, InputBeforeTheWindowStartsWaitsForIt) {
    struct Sink final : InputSink {
        std::vector<std::string> got;
        void keyPressed(std::uint8_t c, std::uint8_t s) override { got.push_back("key " + std::to_string(c) + "/" + std::to_string(s)); }
        void pausePressed() override { got.emplace_back("pause"); }
        void exitRequested() override { got.emplace_back("exit"); }
        bool exitTakenUp() const override { return false; }
    } sink;
    HeadlessWindow window;
    // No sink is known yet, so the window has to keep both presses and hand them over in order at
    // the start, ahead of the later close.
    window.pressKey('a', 30);
    window.pressPause();
    EXPECT_TRUE(sink.got.empty());
    window.start(sink);
    window.pressClose();
    EXPECT_EQ(sink.got, (std::vector<std::string>{"key 97/30", "pause", "exit"}));
}

TEST(HeadlessWindow, FoundOnlyByItsExactTitleOnceStarted) {
    struct NoInput final : InputSink {
        void keyPressed(std::uint8_t, std::uint8_t) override {}
        void pausePressed() override {}
        void exitRequested() override {}
        bool exitTakenUp() const override { return false; }
    } sink;
    HeadlessWindow window;
    window.setTitle("Kestrel");
    EXPECT_EQ(window.findWindow("Kestrel"), 0) << "no window before the start";
    window.start(sink);
    EXPECT_EQ(window.findWindow("Kestrel"), HeadlessWindow::kHandle);
    EXPECT_EQ(window.findWindow("Kestrel "), 0);
    EXPECT_EQ(window.findWindow("kestrel"), 0);
}

TEST(HeadlessMenus, RecordsItemsAndReportsHighlightByPosition) {
    HeadlessMenus menus;
    const MenuHandle bar = menus.createMenu();
    std::array<char, 1000> text{};
    MenuItemRecord record;
    record.cbSize = menus.menuItemRecordSize();
    record.fMask = 19;
    // One buffer serves every insert and every query. The menu must therefore copy the label, or
    // the first item would read Help after the second insert.
    record.dwTypeData = text.data();
    // Does not shorten what is inserted, as the full first label is found below; it matters as the
    // room for text in the first query.
    record.cch = 4;
    for (const char* label : {"Edit setup file", "Help"}) {
        std::strcpy(text.data(), label);
        // The count before the insert is the new item's position, so ids and positions are both 0
        // and 1.
        record.wID = static_cast<std::uint32_t>(menus.getMenuItemCount(bar));
        EXPECT_EQ(menus.insertMenuItem(bar, record.wID, 1, record), 1);
    }
    ASSERT_EQ(menus.menu(bar)->items.size(), 2u);
    EXPECT_EQ(menus.menu(bar)->items[0].label, "Edit setup file");
    EXPECT_EQ(menus.menu(bar)->items[1].label, "Help");
    EXPECT_EQ(menus.menu(bar)->items[1].id, 1u);

    menus.setHighlighted(1, true);
    EXPECT_EQ(menus.getMenuItemInfo(bar, 0, 1, record), 1);
    EXPECT_EQ(record.fState, 0u);
    // The type is asked for too: the label comes back cut to cch - 1 bytes.
    EXPECT_STREQ(text.data(), "Edi");
    // The query leaves the label's full length here, 15 for the first item. The next query takes
    // that as its room, so Help comes back whole.
    EXPECT_EQ(record.cch, 15u);
    EXPECT_EQ(menus.getMenuItemInfo(bar, 1, 1, record), 1);
    EXPECT_EQ(record.fState, 128u);
    EXPECT_STREQ(text.data(), "Help");
    EXPECT_EQ(menus.getMenuItemInfo(bar, 2, 1, record), 0) << "no third item";

    EXPECT_EQ(menus.setMenu(0, bar), 0) << "no window";
    EXPECT_EQ(menus.setMenu(HeadlessWindow::kHandle, bar), 1);
    // Both calls are kept, the one refused for want of a window too.
    EXPECT_EQ(menus.attached().size(), 2u);
}

TEST(HeadlessShell, WholeCommandLineIsNotAFileByDefault) {
    HeadlessShell shell;
    // The first argument is taken as the name of a file, so a command with its parameters in it
    // starts nothing and leaves no record: one start is counted below.
    EXPECT_EQ(shell.execute("CMD /C start notepad KestrelUS003.set", ""), 0);
    const ProcessHandle started = shell.execute("CMD", "/C start notepad KestrelUS003.set");
    EXPECT_NE(started, 0);
    shell.waitForProcess(started);
    shell.closeProcessHandle(started);
    ASSERT_EQ(shell.started().size(), 1u);
    EXPECT_EQ(shell.started()[0].parameters, "/C start notepad KestrelUS003.set");
    EXPECT_EQ(shell.waits(), std::vector<ProcessHandle>{started});
    EXPECT_EQ(shell.closes(), std::vector<ProcessHandle>{started});

    // A rule set by the test replaces the default, and answering false refuses even a plain
    // program name.
    shell.setRule([](const std::string&, const std::string&) { return false; });
    EXPECT_EQ(shell.execute("cmd", " /c CMD /C start notepad Kestrel Help.txt"), 0);
}

}  // namespace
}  // namespace kestrel::platform
