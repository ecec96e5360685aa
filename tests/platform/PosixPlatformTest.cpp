// The POSIX code the headless and desktop backends share: starting a
// program without waiting for it, the program's path in a form whose
// folder can be cut off, the steady clock, and what a backslash in a path
// is to each backend.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/Program.h"
#include "platform/posix/DetachedSpawn.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/ProgramFile.h"
#include "platform/posix/SteadyClock.h"
#include "platform/posix/StopSignals.h"
#include "tests/support/ScratchDir.h"

namespace kestrel::platform {
namespace {

namespace fs = std::filesystem;

using testing::readWhole;
using testing::ScratchDir;

// Waits (up to ten seconds) for `done`; the result says whether it came.
template <class Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(DetachedSpawn, PassesEachArgumentWholeWithoutAShell) {
    ScratchDir dir;
    const fs::path out = dir.folder() / "argument.txt";
    const std::string argument = R"(Kestrel Help.txt "quoted" $HOME; rm -rf x)";
    ASSERT_TRUE(spawnDetached({"sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", argument, out.string()}));
    ASSERT_TRUE(eventually([&] { return readWhole(out) == argument; })) << readWhole(out);
}

TEST(DetachedSpawn, LeavesNoZombieBehind) {
    ScratchDir dir;
    const fs::path out = dir.folder() / "pid.txt";
    ASSERT_TRUE(spawnDetached({"sh", "-c", "echo $$ > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"", "sh", out.string()}));
    ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
    std::string pid = readWhole(out);
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    // A child that ended but was not waited for keeps its /proc entry.
    EXPECT_TRUE(eventually([&] { return !fs::exists("/proc/" + pid); })) << "child " << pid << " was not reaped";
}

TEST(DetachedSpawn, TellsHowTheChildEnded) {
    struct Case {
        const char* script;
        int status;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"exit 0", 0, "a clean end"},
        {"exit 3", 3, "xdg-open's \"no method available\""},
#ifndef KESTREL_UNDER_EMULATOR
        // Under qemu-user the child is the emulator, whose own end this
        // would test.
        {"kill -TERM $$", 128 + SIGTERM, "ended by a signal"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::atomic<int> got{-1};
        ASSERT_TRUE(spawnDetached({"sh", "-c", c.script}, [&](int status) { got = status; }));
        EXPECT_TRUE(eventually([&] { return got.load() != -1; }));
        EXPECT_EQ(got.load(), c.status);
    }
}

// Under qemu-user (the Pi builds' tests) a child is the emulator, which
// starts whatever it is given and fails only afterwards, and /proc/self/exe
// names the emulator: these two would test qemu, not the program.
#ifndef KESTREL_UNDER_EMULATOR
TEST(DetachedSpawn, AProgramThatCannotStartIsRefused) {
    EXPECT_FALSE(spawnDetached({"kestrel-no-such-program-on-the-path"}));
    EXPECT_FALSE(spawnDetached({}));
    EXPECT_FALSE(spawnDetached({""}));
}

TEST(ProgramFile, PlainPathsStayAsTheyAre) {
    EXPECT_EQ(cuttableProgramPath("/opt/kestrel/kestrel"), "/opt/kestrel/kestrel");
    const std::string own = programFilePath();
    ASSERT_FALSE(own.empty());
    EXPECT_TRUE(fs::equivalent(own, "/proc/self/exe")) << own;
}
#endif

// A folder whose name holds a colon or a backslash: the portable code cuts
// the path at those characters, so the path goes through a descriptor.
TEST(ProgramFile, FolderWithColonOrBackslashIsReachedThroughADescriptor) {
    struct Case {
        std::string folder;
        std::string name;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"station:2", "kestrel", "colon in the folder"},
        {"a\\b", "kestrel", "backslash in the folder"},
        {"plain", "kes:trel", "colon in the file's own name"},
    };
    const fs::path before = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        const fs::path folder = dir.folder() / c.folder;
        fs::create_directory(folder);
        const std::string path = cuttableProgramPath((folder / c.name).string());
        ASSERT_EQ(path.rfind("/proc/self/fd/", 0), 0u) << path;
        EXPECT_EQ(path.find_first_of("\\:"), std::string::npos) << path;
        const std::string cut = programFolder(path);
        ASSERT_EQ(::chdir(cut.c_str()), 0) << cut;
        EXPECT_TRUE(fs::equivalent(fs::current_path(), folder));
        fs::current_path(before);
    }
    EXPECT_EQ(cuttableProgramPath("/no/such/folder:x/kestrel"), "") << "a folder that cannot be opened";
}

TEST(SteadyClock, CountsFromItsMakingAndSleepsAtLeastAsLongAsAsked) {
    SteadyClock clock;
    const std::int64_t start = clock.nowMs();
    EXPECT_GE(start, 0);
    clock.sleepMs(20);
    EXPECT_GE(clock.nowMs() - start, 20);
}

// The headless backend stands in for the Windows program, where a backslash
// separates folders; the desktop program takes a path as written.
TEST(PosixFiles, BackslashIsASeparatorOrACharacterAsAsked) {
    ScratchDir dir;
    fs::create_directory(dir.folder() / "logs");
    std::ofstream(dir.folder() / "logs" / "spots.log") << "in the folder";
    std::ofstream(dir.folder() / "logs\\spots.log") << "named with a backslash";
    const std::string written = (dir.folder() / "logs\\spots.log").string();

    struct Case {
        Backslash backslash;
        std::string content;
    };
    for (const Case& c : {Case{Backslash::Separator, "in the folder"}, Case{Backslash::Character, "named with a backslash"}}) {
        SCOPED_TRACE(c.content);
        PosixFiles files(c.backslash);
        OpenFailure why = OpenFailure::None;
        auto file = files.openForReading(written, why);
        ASSERT_NE(file, nullptr);
        std::string buffer(64, '\0');
        std::size_t got = 0;
        ASSERT_EQ(file->readAt(0, buffer.data(), buffer.size(), got), ReadFailure::None);
        EXPECT_EQ(buffer.substr(0, got), c.content);
    }
    PosixFiles asWritten(Backslash::Character);
    OpenFailure why = OpenFailure::None;
    EXPECT_EQ(asWritten.openForReading((dir.folder() / "nowhere\\spots.log").string(), why), nullptr);
    EXPECT_EQ(why, OpenFailure::Other) << "a name of the current folder, not a missing folder";
}

// Each stop signal, twice, in a process of its own (the handlers stay for
// good): the process is not ended by it, and `stop` runs once per signal.
// The child is forked, not started anew: under the emulator of a cross
// build the test program cannot start itself.
TEST(StopSignalsDeathTest, EachStopSignalCallsStopInsteadOfEndingTheProcess) {
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        int signal;
        const char* why;
    };
    const Case cases[] = {
        {SIGTERM, "what a desktop sends at logout"},
        {SIGHUP, "the terminal or the session is gone"},
        {SIGINT, "Ctrl+C in the terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EXIT(
            {
                std::atomic<int> calls{0};
                if (!watchStopSignals([&] { ++calls; })) std::_Exit(3);
                for (int sent = 1; sent <= 2; ++sent) {
                    std::raise(c.signal);
                    if (!eventually([&] { return calls.load() >= sent; })) std::_Exit(4);
                }
                std::_Exit(calls.load() == 2 ? 0 : 5);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace kestrel::platform
