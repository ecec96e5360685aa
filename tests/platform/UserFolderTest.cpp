// The installed program's own Kestrel folder per user: when a program counts
// as installed, where the folder is, and how its first start makes it
// without ever overwriting what is there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/Program.h"
#include "platform/posix/UserFolder.h"
#include "tests/support/ScratchDir.h"

namespace kestrel::platform {
namespace {

namespace fs = std::filesystem;

using testing::readWhole;
using testing::ScratchDir;

// Creates missing parent folders and replaces an existing file. The stream is a temporary, so it
// is closed at the end of the statement and the text can be read back right after.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A directory is listed in no particular order, so the names are sorted to compare with a fixed
// list. Each entry is included, so a leftover temporary file would show up.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An installed tree: <prefix>/bin/kestrel and the samples in
// <prefix>/share/kestrel, as the package lays them out.
struct Installed {
    // The member is set before the body runs, which matters because samples() is built from it.
    explicit Installed(const fs::path& root) : prefix(root / "usr") {
        writeFile(prefix / "bin" / "kestrel", "program");
        writeFile(samples() / "KestrelUS003.set", "spots.log\nK1ABC\n\n\n\n\n\n");
        writeFile(samples() / "spots.log", "2024-01-01 00:00:00 K1ABC -12\n");
        writeFile(samples() / "Kestrel Help.txt", "help\n");
    }
    fs::path program() const { return prefix / "bin" / "kestrel"; }
    fs::path samples() const { return prefix / "share" / "kestrel"; }
    fs::path prefix;
};

TEST(UserFolderTest, InstalledWhenTheSamplesLieBesideBinAndNoSetupFileBesideTheProgram) {
    ScratchDir dir;
    const Installed installed(dir.folder());
    // Paths are compared as text, so the function has to return the folder in this plain form,
    // without "bin/.." in it.
    EXPECT_EQ(installedSamplesFolder(installed.program().string()), installed.samples().string());

    struct Row {
        const char* why;
        fs::path program;
    };
    writeFile(dir.folder() / "portable" / "bin" / "kestrel", "program");
    writeFile(dir.folder() / "portable" / "bin" / "KestrelUS003.set", "spots.log\n");
    // The portable tree also has samples in the right place, so the setup file beside the program
    // must be what decides.
    writeFile(dir.folder() / "portable" / "share" / "kestrel" / "KestrelUS003.set", "spots.log\n");
    writeFile(dir.folder() / "flat" / "kestrel", "program");
    // This lies where the samples would be looked for from flat/, so that row can fail for one
    // reason only: the program is not in a bin folder.
    writeFile(dir.folder() / "share" / "kestrel" / "KestrelUS003.set", "spots.log\n");
    writeFile(dir.folder() / "bare" / "bin" / "kestrel", "program");
    const std::vector<Row> rows = {
        {"a setup file beside the program: a folder of its own, even in bin/", dir.folder() / "portable/bin/kestrel"},
        {"not in a bin/ folder (the release archive's flat folder)", dir.folder() / "flat/kestrel"},
        {"in bin/ but no shipped samples beside it", dir.folder() / "bare/bin/kestrel"},
        {"no path at all", fs::path()},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(installedSamplesFolder(row.program.string()), "") << row.why;
    }
}

// Both values are passed in as arguments, so the test needs no change to the environment of its
// own process. A null pointer stands for an unset variable.
TEST(UserFolderTest, TheFolderFollowsXdgConfigHomeOnlyWhenItIsAbsolute) {
    struct Row {
        const char* why;
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"absolute XDG_CONFIG_HOME", "/cfg", "/home/u", "/cfg/kestrel"},
        {"unset: the default under HOME", nullptr, "/home/u", "/home/u/.config/kestrel"},
        {"empty counts as unset", "", "/home/u", "/home/u/.config/kestrel"},
        {"relative is ignored, as the XDG rules say", "cfg", "/home/u", "/home/u/.config/kestrel"},
        {"relative that looks like a home path", "~/.config", "/home/u", "/home/u/.config/kestrel"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(userKestrelFolder(row.xdg, row.home), row.expected) << row.why;
    }
    // Without an absolute HOME: the password database's home folder.
    const std::string fromDatabase = userKestrelFolder(nullptr, nullptr);
    // A relative HOME must be treated like a missing one; otherwise the folder would depend on
    // where the program was started.
    EXPECT_EQ(userKestrelFolder(nullptr, "relative/home"), fromDatabase);
    // The database may have no home folder for the user running the test, and an empty result is
    // accepted then.
    if (!fromDatabase.empty()) {
        EXPECT_EQ(fromDatabase.front(), '/');
        EXPECT_TRUE(fromDatabase.ends_with("/.config/kestrel")) << fromDatabase;
    }
}

TEST(UserFolderTest, FirstStartMakesThePrivateFolderFromTheSamples) {
    ScratchDir dir;
    const Installed installed(dir.folder());
    // Neither home nor .config exists yet, so the call has to make the whole chain of folders.
    const fs::path folder = dir.folder() / "home" / ".config" / "kestrel";
    std::string error;
    ASSERT_TRUE(prepareUserFolder(installed.samples().string(), folder.string(), error)) << error;
    // The complete listing is compared, so a temporary name left by copying would fail the test as
    // well as a missing sample.
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"Kestrel Help.txt", "KestrelUS003.set", "spots.log"}))
        << "the three samples and no leftover";
    for (const char* name : kUserFolderFiles) {
        EXPECT_EQ(readWhole(folder / name), readWhole(installed.samples() / name)) << name;
    }
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions. A folder made with default
    // rights would typically be 0755 and readable by others.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "made for its user alone";
    ASSERT_EQ(::stat(folder.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "a missing parent is made 0700 too";
    ASSERT_EQ(::stat((folder / "KestrelUS003.set").c_str(), &info), 0);
    // The installed samples may be read-only for the user, so the copy needs its own write
    // permission.
    EXPECT_NE(info.st_mode & S_IWUSR, 0u) << "the user can save the setup file";
}

TEST(UserFolderTest, AMadeFolderIsNeverTouchedAgain) {
    ScratchDir dir;
    const Installed installed(dir.folder());
    const fs::path folder = dir.folder() / "kestrel";
    std::string error;
    ASSERT_TRUE(prepareUserFolder(installed.samples().string(), folder.string(), error)) << error;
    // The user edits the setup file and drops the sample log; an upgrade
    // ships other samples.
    writeFile(folder / "KestrelUS003.set", "/home/u/decoder/spots.log\nW1AW\n");
    fs::remove(folder / "spots.log");
    writeFile(installed.samples() / "KestrelUS003.set", "new sample\n");
    writeFile(installed.samples() / "spots.log", "new log\n");
    // The setup file is still there, so this second call must succeed while leaving both the
    // edited file and the gap alone.
    ASSERT_TRUE(prepareUserFolder(installed.samples().string(), folder.string(), error)) << error;
    EXPECT_EQ(readWhole(folder / "KestrelUS003.set"), "/home/u/decoder/spots.log\nW1AW\n");
    EXPECT_FALSE(fs::exists(folder / "spots.log")) << "a removed file stays removed while the setup file is there";
}

// The help is the installed version's, not the user's: an upgrade's help
// replaces the old one (also one the user changed), a removed one comes
// back; a link stays, and nothing else in the folder changes.
TEST(UserFolderTest, TheHelpFollowsTheInstalledVersion) {
    ScratchDir dir;
    const Installed installed(dir.folder());
    const fs::path folder = dir.folder() / "kestrel";
    std::string error;
    ASSERT_TRUE(prepareUserFolder(installed.samples().string(), folder.string(), error)) << error;
    // The user's files differ from the samples, so copying a sample over them in any of the steps
    // would be noticed.
    writeFile(folder / "KestrelUS003.set", "/home/u/decoder/spots.log\nW1AW\n");
    writeFile(folder / "spots.log", "the user's own log\n");
    struct Step {
        const char* why;
        std::string installedHelp;  // empty: as it is
        std::function<void()> userDoes;
        std::string expected;
    };
    // The steps share one folder and build on each other: the second leaves "help\n" installed,
    // and the later ones expect it back. Going from the longer text to the shorter one catches a
    // copy that does not cut the old file, and a comparison that stops after the first common
    // bytes.
    const std::vector<Step> steps = {
        {"an upgrade ships a longer help", "help of version 2, longer\n", [] {}, "help of version 2, longer\n"},
        {"and then a shorter one of the same first bytes", "help\n", [] {}, "help\n"},
        {"the user wrote into the help", "", [&] { writeFile(folder / "Kestrel Help.txt", "my notes\n"); }, "help\n"},
        {"the user removed the help", "", [&] { fs::remove(folder / "Kestrel Help.txt"); }, "help\n"},
        {"the same help: the file is left as it is", "", [] {}, "help\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        // The new sample is put in place before the user's action and the next start, as an
        // upgrade between two runs would do.
        if (!step.installedHelp.empty()) writeFile(installed.samples() / "Kestrel Help.txt", step.installedHelp);
        step.userDoes();
        ASSERT_TRUE(prepareUserFolder(installed.samples().string(), folder.string(), error)) << error;
        EXPECT_EQ(readWhole(folder / "Kestrel Help.txt"), step.expected);
        EXPECT_EQ(entries(folder), (std::vector<std::string>{"Kestrel Help.txt", "KestrelUS003.set", "spots.log"}))
            << "no leftover";
        EXPECT_EQ(readWhole(folder / "KestrelUS003.set"), "/home/u/decoder/spots.log\nW1AW\n");
        EXPECT_EQ(readWhole(folder / "spots.log"), "the user's own log\n");
    }
    fs::remove(folder / "Kestrel Help.txt");
    writeFile(dir.folder() / "my-help.txt", "mine\n");
    // The target is a real file with other content than the installed help, so following the link
    // to compare or to write would show as a change in my-help.txt.
    fs::create_symlink(dir.folder() / "my-help.txt", folder / "Kestrel Help.txt");
    ASSERT_TRUE(prepareUserFolder(installed.samples().string(), folder.string(), error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder / "Kestrel Help.txt")) << "a link is the user's choice";
    EXPECT_EQ(readWhole(dir.folder() / "my-help.txt"), "mine\n") << "nothing is written through a link";
}

TEST(UserFolderTest, AHalfMadeFolderIsCompletedWithoutOverwritingAnything) {
    ScratchDir dir;
    const Installed installed(dir.folder());
    const fs::path folder = dir.folder() / "kestrel";
    // A first start cut short after the help file; a log of the user's own
    // under the sample's name; a dangling link where the help would go.
    writeFile(folder / "spots.log", "the user's own log\n");
    fs::create_symlink(dir.folder() / "nowhere", folder / "Kestrel Help.txt");
    std::string error;
    ASSERT_TRUE(prepareUserFolder(installed.samples().string(), folder.string(), error)) << error;
    EXPECT_EQ(readWhole(folder / "spots.log"), "the user's own log\n");
    EXPECT_TRUE(fs::is_symlink(folder / "Kestrel Help.txt"));
    // The link points to a file that does not exist. Opening it for writing would create that
    // file, so its absence shows that the link was not followed.
    EXPECT_FALSE(fs::exists(dir.folder() / "nowhere")) << "a link is not written through";
    EXPECT_EQ(readWhole(folder / "KestrelUS003.set"), readWhole(installed.samples() / "KestrelUS003.set"));
    // Removing the setup file brings back the missing samples, and only those.
    fs::remove(folder / "KestrelUS003.set");
    // Removing a link removes the link itself. The name is free after that, so the next call can
    // put a real copy of the help there.
    fs::remove(folder / "Kestrel Help.txt");
    ASSERT_TRUE(prepareUserFolder(installed.samples().string(), folder.string(), error)) << error;
    EXPECT_EQ(readWhole(folder / "Kestrel Help.txt"), "help\n");
    EXPECT_EQ(readWhole(folder / "spots.log"), "the user's own log\n");
}

TEST(UserFolderTest, FailuresAreReportedAndOverwriteNothing) {
    ScratchDir dir;
    const Installed installed(dir.folder());
    std::string error;
    writeFile(dir.folder() / "file", "a file where a folder should be");
    EXPECT_FALSE(prepareUserFolder(installed.samples().string(), (dir.folder() / "file").string(), error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    // Cleared so that the next check cannot be met by the message of the call before.
    error.clear();
    // The parent of the wanted folder is a plain file, so the folder cannot be made, a different
    // failure from the path itself being a file.
    EXPECT_FALSE(prepareUserFolder(installed.samples().string(), (dir.folder() / "file" / "kestrel").string(), error));
    EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
    EXPECT_EQ(readWhole(dir.folder() / "file"), "a file where a folder should be");
    // Samples gone (a broken installation): nothing half-copied is left.
    error.clear();
    fs::remove(installed.samples() / "spots.log");
    const fs::path folder = dir.folder() / "kestrel";
    EXPECT_FALSE(prepareUserFolder(installed.samples().string(), folder.string(), error));
    EXPECT_NE(error.find("spots.log"), std::string::npos) << error;
    // The help was copied before the missing log stopped the call, and the setup file is not
    // there. That matters: its absence marks the folder as unfinished, so a later start completes
    // it.
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"Kestrel Help.txt"}));
}

TEST(UserFolderTest, AnInstalledProgramRunsInEachUsersOwnFolder) {
    ScratchDir dir;
    const Installed installed(dir.folder());
    const std::string alice = (dir.folder() / "alice").string();
    const std::string bob = (dir.folder() / "bob").string();
    // With no XDG value the folder comes from the home given here. Neither user's folder exists
    // beforehand, so placeToRun also has to prepare it.
    const RunPlace first = placeToRun(installed.program().string(), "kestrel", nullptr, alice.c_str());
    ASSERT_EQ(first.error, "");
    EXPECT_TRUE(first.userFolder);
    // The program path that comes back is the one the rest of the program derives its folder from,
    // so it must lead to the user's folder and not to the installed bin.
    EXPECT_EQ(programFolder(first.programPath), alice + "/.config/kestrel");
    const std::string bobConfig = bob + "/cfg";
    const RunPlace second = placeToRun(installed.program().string(), "kestrel", bobConfig.c_str(), bob.c_str());
    ASSERT_EQ(second.error, "");
    EXPECT_EQ(programFolder(second.programPath), bobConfig + "/kestrel");
    EXPECT_TRUE(fs::exists(bobConfig + "/kestrel/KestrelUS003.set"));
    EXPECT_FALSE(fs::exists(bob + "/.config")) << "only the folder XDG_CONFIG_HOME names";

    // A folder whose path the portable code would cut at a backslash.
    const std::string odd = (dir.folder() / "o\\dd").string();
    const RunPlace third = placeToRun(installed.program().string(), "kestrel", nullptr, odd.c_str());
    ASSERT_EQ(third.error, "");
    // The returned path may be spelled differently to avoid the backslash, so both sides are
    // resolved to the real folder before comparing. canonical() throws if a path is missing, so
    // this also shows that the folder was made.
    EXPECT_EQ(fs::canonical(programFolder(third.programPath)), fs::canonical(odd + "/.config/kestrel"));

    // Not installed: the program's own path, and nothing made.
    writeFile(dir.folder() / "flat" / "kestrel", "program");
    const std::string carol = (dir.folder() / "carol").string();
    const RunPlace portable = placeToRun((dir.folder() / "flat" / "kestrel").string(), "kestrel", nullptr, carol.c_str());
    EXPECT_FALSE(portable.userFolder);
    EXPECT_EQ(portable.programPath, (dir.folder() / "flat" / "kestrel").string());
    // Carol's home was handed in but did not exist, so even an empty folder made by mistake would
    // be seen.
    EXPECT_FALSE(fs::exists(carol));
}

}  // namespace
}  // namespace kestrel::platform
