// The menu bar's build, its polls and the commands they start, against small
// fakes of the menu functions and the shell that record every call.
#include "app/MenuCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/RecordingChecker.h"

namespace kestrel {
namespace {

using testing::RecordingChecker;

// MenuCommands is run against fakes that record what they are asked and answer from values the
// test sets. MenuFixture owns the fakes and one ErrorState shared by the checker, the step runner
// and the commands. A bar has to be built before it is polled, because FakeMenus answers queries
// only for inserted items. Each poll reads the states set just before it, and a highlight turning
// on sends a command line to FakeShell. The tables cover highlight sequences, start attempts and
// load results; the last one leaves the exiting process by an exception.
constexpr platform::MenuHandle kMenu = 0x5A0;
constexpr platform::WindowHandle kWindow = 0x10086;
// FakeMenus hands this size out and the tests expect it back in cbSize, on insertions and on
// queries alike.
constexpr std::uint32_t kRecordSize = 72;

const std::string kEditLine = "CMD /C start notepad KestrelUS003.set";
// The file name contains a blank and has no quotes, so only a split at the first blank keeps it
// whole.
const std::string kHelpLine = "CMD /C start notepad Kestrel Help.txt";

// Menu functions with one menu bar; the state of each item is set by the
// test, and a query hands it back as the system does (with the label, as far
// as cch allows).
class FakeMenus : public platform::MenuApi {
public:
    struct Inserted {
        std::uint32_t item;
        std::int32_t byPosition;
        platform::MenuItemRecord record;
        // A copy of the text taken during the call. The record's own pointer leads to the shared
        // text buffer, which the next insertion overwrites.
        std::string label;
    };
    struct Query {
        std::uint32_t item;
        std::int32_t byPosition;
        // The record as the caller passed it in, before the fake writes its answer.
        platform::MenuItemRecord record;
    };

    int loadResult = 0;
    std::vector<Inserted> inserted;
    std::vector<Query> queries;
    // Empty means setMenu was not called, which differs from a call with window 0.
    std::optional<std::pair<platform::WindowHandle, platform::MenuHandle>> attached;
    std::uint32_t state[2] = {0, 0};

    std::uint32_t menuItemRecordSize() const override { return kRecordSize; }
    int loadFunctions() override { return loadResult; }
    platform::MenuHandle createMenu() override { return kMenu; }
    std::int32_t getMenuItemCount(platform::MenuHandle menu) override {
        // The count grows with each insertion: 0 before the first item, 1 before the second. A
        // foreign handle gives -1.
        return menu == kMenu ? static_cast<std::int32_t>(inserted.size()) : -1;
    }
    std::int32_t insertMenuItem(platform::MenuHandle, std::uint32_t item, std::int32_t byPosition,
                                platform::MenuItemRecord& record) override {
        // The label is read up to its NUL and not by cch, so the text must be terminated before
        // the call. "Edit setup file" arrives whole although its record says 4.
        inserted.push_back({item, byPosition, record, std::string(record.dwTypeData)});
        return 1;
    }
    std::int32_t setMenu(platform::WindowHandle window, platform::MenuHandle menu) override {
        attached = {window, menu};
        // A zero window is recorded like any other, but the call reports failure.
        return window != 0;
    }
    std::int32_t getMenuItemInfo(platform::MenuHandle, std::uint32_t item, std::int32_t byPosition,
                                 platform::MenuItemRecord& record) override {
        // Recorded before anything is written back, or the tests would see the fake's answer
        // instead of the caller's request.
        queries.push_back({item, byPosition, record});
        // An item that was not inserted fails the query and leaves the record untouched.
        if (item >= inserted.size()) return 0;
        record.fState = state[item];
        const std::string& label = inserted[item].label;
        if (record.cch > 0) {
            // cch counts the room including the NUL. With cch 4, "Edit setup file" is cut to "Edi"
            // and a NUL; with cch 15, "Help" fits whole.
            const std::size_t n = std::min<std::size_t>(label.size(), record.cch - 1);
            std::memcpy(record.dwTypeData, label.data(), n);
            record.dwTypeData[n] = '\0';
        }
        // The full label length goes back, not the number of characters copied, so 15 is returned
        // even after a cut to three.
        record.cch = static_cast<std::uint32_t>(label.size());
        return 1;
    }
};

// A shell whose attempts succeed or fail as scripted (handle 0 fails).
class FakeShell : public platform::Shell {
public:
    struct Call {
        std::string file;
        std::string parameters;
        bool operator==(const Call&) const = default;
    };
    std::vector<platform::ProcessHandle> results;  // one per attempt; missing ones fail
    std::vector<Call> calls;
    std::vector<platform::ProcessHandle> waited;
    std::vector<platform::ProcessHandle> closed;

    platform::ProcessHandle execute(const std::string& file, const std::string& parameters) override {
        calls.push_back({file, parameters});
        // The call is already recorded, so its number is the list's size. With results {0, 0x48}
        // the first attempt fails, the second gets 0x48 and a third would fail.
        return calls.size() <= results.size() ? results[calls.size() - 1] : 0;
    }
    void waitForProcess(platform::ProcessHandle process) override { waited.push_back(process); }
    void closeProcessHandle(platform::ProcessHandle process) override {
        // At each close exactly one wait must be ahead: after the first wait there is one waited
        // and none closed. Closing first, or closing twice, breaks the balance.
        EXPECT_EQ(waited.size(), closed.size() + 1) << "closed before the wait";
        closed.push_back(process);
    }
};

// Members are constructed in the order declared, and the later ones take earlier ones in their
// constructors. The error state, the fakes and the checker must therefore stay above the objects
// that use them.
struct MenuFixture : ::testing::Test {
    ErrorState errors;
    FakeMenus menus;
    FakeShell shell;
    RecordingChecker checker{errors, RecordingChecker::Mode::EveryStep};
    StepRunner steps{errors, checker};
    MenuCommands commands{errors, menus, shell};

    // Shell starts always succeed at the first attempt.
    void built() {
        commands.createMenuBar(steps, kWindow);
        // Drops the build's statement numbers, so that a later comparison would see only the steps
        // of the polls.
        checker.statements.clear();
    }
    // The states are set first because the fake answers the queries from them during the poll.
    void poll(std::uint32_t edit, std::uint32_t help) {
        menus.state[0] = edit;
        menus.state[1] = help;
        commands.pollMenuCommands(steps);
    }
};

TEST_F(MenuFixture, BuildsTwoItemsAndAttachesTheBar) {
    commands.createMenuBar(steps, kWindow);

    ASSERT_EQ(menus.inserted.size(), 2u);
    const char* labels[] = {"Edit setup file", "Help"};
    for (std::uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(labels[i]);
        const auto& in = menus.inserted[i];
        EXPECT_EQ(in.item, i);
        EXPECT_EQ(in.byPosition, 1);
        EXPECT_EQ(in.label, labels[i]);
        EXPECT_EQ(in.record.cbSize, kRecordSize) << "the record form at the build's own size";
        EXPECT_EQ(in.record.fMask, 19u);
        EXPECT_EQ(in.record.fType, 0u);
        EXPECT_EQ(in.record.fState, 0u);
        EXPECT_EQ(in.record.wID, i);
        // Both records carry 4, although the first label has 15 characters.
        EXPECT_EQ(in.record.cch, 4u);
        // Both insertions point to the same buffer, so the second label replaces the first, and
        // later queries write into it too.
        EXPECT_EQ(in.record.dwTypeData, commands.menuText().data());
        EXPECT_EQ(commands.commands()[i].position, static_cast<std::int32_t>(i));
    }
    ASSERT_TRUE(menus.attached.has_value());
    EXPECT_EQ(menus.attached->first, kWindow);
    EXPECT_EQ(menus.attached->second, kMenu);
    EXPECT_EQ(commands.menuHandle(), kMenu);
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(MenuFixture, MenuTextIsTheLabelThenNulThenBlanks) {
    commands.createMenuBar(steps, kWindow);
    const auto& text = commands.menuText();
    // The length is given explicitly so that the NUL is part of the comparison; a plain C string
    // would end before it.
    EXPECT_EQ(std::string(text.data(), 5), "Help" + std::string(1, '\0'));
    // The first label filled bytes 0 to 14, so blanks from byte 5 on show that the second one left
    // no remains of it.
    for (std::size_t i = 5; i < text.size(); ++i) ASSERT_EQ(text[i], ' ') << "byte " << i;
}

TEST_F(MenuFixture, StepsCarryTheirStatementNumbers) {
    commands.createMenuBar(steps, kWindow);
    // The whole sequence is compared, so an added, dropped or reordered step fails here. Statement
    // 69 is expected twice.
    EXPECT_EQ(checker.statements, (std::vector<std::uint32_t>{69, 69, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 92, 93, 94,
                                                              95, 96, 97, 98, 99, 100, 101, 102, 106}));

    checker.statements.clear();
    // One success is enough for the single command of the next poll.
    shell.results = {0x44};
    poll(128, 0);
    EXPECT_EQ(checker.statements, (std::vector<std::uint32_t>{121, 122, 123, 124, 125, 130, 131, 132, 133}));

    checker.statements.clear();
    // "Edit setup file" is still held and does not fire, so 125 is gone; "Help" turns on and adds
    // 134. No scripted result is left for its command, so its attempts fail, which adds no step.
    poll(128, 128);
    EXPECT_EQ(checker.statements, (std::vector<std::uint32_t>{121, 122, 123, 124, 130, 131, 132, 133, 134}));
}

TEST_F(MenuFixture, PollsQueryEachItemByPlaceWithTheSharedRecord) {
    built();
    poll(0, 0);
    ASSERT_EQ(menus.queries.size(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& q = menus.queries[i];
        EXPECT_EQ(q.item, i);
        EXPECT_EQ(q.byPosition, 1);
        EXPECT_EQ(q.record.cbSize, kRecordSize);
        EXPECT_EQ(q.record.fMask, 19u) << "the values of the second insertion stay";
        EXPECT_EQ(q.record.dwTypeData, commands.menuText().data());
    }
    // The first query wrote "Edit setup file" back and set cch to 15: the
    // next query may write the whole label, which the buffer holds.
    EXPECT_EQ(menus.queries[1].record.cch, 15u);
}

// Highlight states of the two items at successive polls, and the command
// lines that must have run afterwards.
struct PollCase {
    const char* name;
    // The first poll compares against a bar not yet highlighted, so an item lit from the start
    // counts as turning on.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> states;  // (edit, help) per poll
    std::vector<std::string> lines;
};

void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

// MenuFixture is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class PollTable : public MenuFixture, public ::testing::WithParamInterface<PollCase> {};

TEST_P(PollTable, FiresOncePerHighlightTurningOn) {
    const PollCase& c = GetParam();
    built();
    // With a success ready for each attempt, a command makes one call, whose file is the whole
    // line. Failures would add the fallback attempts to the list.
    shell.results.assign(16, 0x44);
    for (const auto& [edit, help] : c.states) poll(edit, help);
    std::vector<std::string> lines;
    for (const auto& call : shell.calls) lines.push_back(call.file);
    EXPECT_EQ(lines, c.lines);
}

// Bit 128 has to be compared on its own. 0x1000 | 0x8 | 0x3 is 0x100B, which lacks it and fires
// nothing. 0x88 followed by 0x1080 has it both times, so the changed other bits do not count as a
// new highlight and only one line runs.
INSTANTIATE_TEST_SUITE_P(
    Highlights, PollTable,
    ::testing::Values(
        PollCase{"HeldAcrossPollsFiresOnce", {{128, 0}, {128, 0}, {128, 0}, {128, 0}}, {kEditLine}},
        PollCase{"HelpHeldFiresOnce", {{0, 128}, {0, 128}, {0, 128}}, {kHelpLine}},
        // A click that starts and ends between two polls is never seen.
        PollCase{"ClickBetweenPollsFiresNothing", {{0, 0}, {0, 0}}, {}},
        PollCase{"AlreadyHighlightedAtFirstPollFires", {{128, 0}}, {kEditLine}},
        PollCase{"MovingAlongTheBarFiresEachOnce", {{128, 0}, {0, 128}, {0, 128}, {0, 0}}, {kEditLine, kHelpLine}},
        PollCase{"MovingBackFiresAgain", {{128, 0}, {0, 128}, {128, 0}}, {kEditLine, kHelpLine, kEditLine}},
        PollCase{"ReleaseAndPressAgainFiresTwice", {{128, 0}, {0, 0}, {128, 0}}, {kEditLine, kEditLine}},
        PollCase{"BothTurningOnAtOnceFireInBarOrder", {{128, 128}}, {kEditLine, kHelpLine}},
        // Only the highlight bit counts: grayed, disabled, checked or
        // default items are not highlighted.
        PollCase{"OtherStateBitsFireNothing", {{0x1000 | 0x8 | 0x3, 0x0B}}, {}},
        PollCase{"HighlightAmongOtherBitsFires", {{0x8 | 128, 0}, {0x1000 | 128, 0}}, {kEditLine}}),
    [](const ::testing::TestParamInfo<PollCase>& param) { return std::string(param.param.name); });

TEST_F(MenuFixture, WithoutAWindowNothingEverFires) {
    commands.createMenuBar(steps, 0);
    // The bar is still handed over with window 0, and the failed call does not stop the build.
    ASSERT_TRUE(menus.attached.has_value());
    EXPECT_EQ(menus.attached->first, 0);
    // A bar that never appears is never highlighted.
    poll(0, 0);
    poll(0, 0);
    EXPECT_TRUE(shell.calls.empty());
}

// The three attempts of a command line, as the shell answers them.
struct RunCase {
    const char* name;
    std::string line;
    std::vector<platform::ProcessHandle> results;
    std::vector<FakeShell::Call> calls;
    std::optional<platform::ProcessHandle> waitedFor;  // waited and closed
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RunTable : public MenuFixture, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunTable, TriesTheAttemptsInOrder) {
    const RunCase& c = GetParam();
    shell.results = c.results;
    // Called directly: running a line needs neither a built bar nor a poll.
    commands.runCommand(c.line);
    EXPECT_EQ(shell.calls, c.calls);
    if (c.waitedFor) {
        // Exactly one wait and one close, both on the handle of the attempt that started; the
        // zeros of failed attempts must not reach either call.
        EXPECT_EQ(shell.waited, std::vector<platform::ProcessHandle>{*c.waitedFor});
        EXPECT_EQ(shell.closed, std::vector<platform::ProcessHandle>{*c.waitedFor});
    } else {
        EXPECT_TRUE(shell.waited.empty());
        EXPECT_TRUE(shell.closed.empty());
    }
    EXPECT_FALSE(errors.isPending()) << "a command never raises an error";
}

// The second attempt splits at the first blank outside quotes and keeps the quotes in the file.
// The third puts both parts back together behind " /c ", with a blank between them even if the
// parameters are empty: "notepad" becomes " /c notepad ", and so does "notepad " with its own
// trailing blank.
INSTANTIATE_TEST_SUITE_P(
    Attempts, RunTable,
    ::testing::Values(
        RunCase{"WholeLineStarts", kEditLine, {0x40}, {{kEditLine, ""}}, 0x40},
        RunCase{"ProgramAndParameters",
                kEditLine,
                {0, 0x48},
                {{kEditLine, ""}, {"CMD", "/C start notepad KestrelUS003.set"}},
                0x48},
        RunCase{"HelpFileNameKeepsItsBlank",
                kHelpLine,
                {0, 0x48},
                {{kHelpLine, ""}, {"CMD", "/C start notepad Kestrel Help.txt"}},
                0x48},
        RunCase{"CommandProcessorLast",
                kEditLine,
                {0, 0, 0x4C},
                {{kEditLine, ""}, {"CMD", "/C start notepad KestrelUS003.set"}, {"cmd", " /c CMD /C start notepad KestrelUS003.set"}},
                0x4C},
        RunCase{"NothingStartsNothingHappens",
                kEditLine,
                {},
                {{kEditLine, ""}, {"CMD", "/C start notepad KestrelUS003.set"}, {"cmd", " /c CMD /C start notepad KestrelUS003.set"}},
                std::nullopt},
        // Without a blank there are no parameters: straight to the command processor.
        RunCase{"NoBlankSkipsTheSecondAttempt", "notepad", {0, 0x50}, {{"notepad", ""}, {"cmd", " /c notepad "}}, 0x50},
        RunCase{"TrailingBlankLeavesNoParameters", "notepad ", {}, {{"notepad ", ""}, {"cmd", " /c notepad "}}, std::nullopt},
        RunCase{"BlankInsideQuotesDoesNotSplit",
                "\"C:\\My Tools\\ed.exe\" a b",
                {0, 0x54},
                {{"\"C:\\My Tools\\ed.exe\" a b", ""}, {"\"C:\\My Tools\\ed.exe\"", "a b"}},
                0x54}),
    [](const ::testing::TestParamInfo<RunCase>& param) { return std::string(param.param.name); });

TEST_F(MenuFixture, NothingRunsWhileAnErrorIsPending) {
    built();
    // Raised after the build, so that the bar's steps run without an error pending.
    errors.raiseError(53);
    commands.runCommand(kEditLine);
    EXPECT_TRUE(shell.calls.empty());
    // The skipped command must leave the earlier error in place, neither cleared nor replaced.
    EXPECT_EQ(errors.pendingError(), 53u);
}

// exitProcess never returns: the fake leaves by an exception.
struct ProcessEnded : std::runtime_error {
    explicit ProcessEnded(std::uint32_t c) : std::runtime_error("ended"), code(c) {}
    std::uint32_t code;
};

// Only the exit matters to these tests; the other calls do nothing and exist to complete the
// interface.
class FakeProcess : public platform::Process {
public:
    std::string programPath() override { return "C:\\Kestrel\\kestrel.exe"; }
    void setCurrentDirectory(const std::string&) override {}
    void selectExtendedPrecision() override {}
    void startCompanion(std::function<void()>, std::uint32_t) override {}
    void startControlThread(std::function<void()>) override {}
    [[noreturn]] void runUntilExit() override { throw ProcessEnded(0); }
    // Throwing keeps the noreturn promise and still hands control, with the code, back to the
    // test.
    [[noreturn]] void exitProcess(std::uint32_t code) override { throw ProcessEnded(code); }
};

class FakeDialogs : public platform::Dialogs {
public:
    struct Box {
        std::string caption, text;
        platform::Buttons buttons;
    };
    std::vector<Box> boxes;
    platform::Answer messageBox(const std::string& caption, const std::string& text, platform::Buttons buttons) override {
        boxes.push_back({caption, text, buttons});
        return platform::Answer::Ok;
    }
};

struct LoadCase {
    int loadResult;
    const char* message;  // nullptr: no box, the program goes on
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << "load result " << c.loadResult; }

class LoadTable : public MenuFixture, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTable, MissingMenuFunctionsEndTheProgram) {
    const LoadCase& c = GetParam();
    menus.loadResult = c.loadResult;
    FakeDialogs dialogs;
    FakeProcess process;
    if (c.message == nullptr) {
        EXPECT_NO_THROW(commands.loadMenuFunctions(dialogs, process));
        EXPECT_TRUE(dialogs.boxes.empty());
        // The remaining checks expect an ended process and one box, which do not apply to a
        // successful load.
        return;
    }
    try {
        commands.loadMenuFunctions(dialogs, process);
        // Reached only if loadMenuFunctions returns; FAIL leaves the test at once.
        FAIL() << "the process went on";
    } catch (const ProcessEnded& ended) {
        // The process ends with code 0 even though a critical error was shown.
        EXPECT_EQ(ended.code, 0u);
    }
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Critical Error");
    EXPECT_EQ(dialogs.boxes[0].text, c.message);
    EXPECT_EQ(dialogs.boxes[0].buttons, platform::Buttons::Ok);
}

INSTANTIATE_TEST_SUITE_P(Load, LoadTable,
                         ::testing::Values(LoadCase{0, nullptr}, LoadCase{259, "Cannot find dynamic library file"},
                                           LoadCase{260, "Sub/Function does not exist in dynamic library"}),
                         [](const ::testing::TestParamInfo<LoadCase>& param) {
                             // Test names may hold only letters, digits and underscores, so the
                             // number is joined on without a blank, as in "Result259".
                             return "Result" + std::to_string(param.param.loadResult);
                         });

}  // namespace
}  // namespace kestrel
