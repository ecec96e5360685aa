// kestrel-render on small fixture folders: the picture must equal the
// committed golden image pixel for pixel, and the reports on standard error
// and the exit status must be those the folder calls for.
//
// The picture is compared by GoldenImage: a mismatch writes
// golden/<name>-actual.png beside the reference, a missing reference is
// written as the candidate; with KESTREL_UPDATE_GOLDEN=1 in the environment
// the reference is rewritten instead (see README.md).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/GoldenImage.h"
#include "tests/support/TargetProgram.h"
#include "tests/support/WriterProcess.h"
#include "tools/png/PngFile.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

const fs::path kRenderDir = fs::path(KESTREL_SOURCE_DIR) / "tests" / "render";

struct RenderCase {
    const char* name;     // golden/<name>.png
    const char* folder;   // fixtures/<folder>
    int passes;           // 0: option left out
    int exitStatus;
    std::vector<std::string> firstReports;  // the first lines of standard error; FOLDER stands for the folder
    std::size_t reportCount;
};

const std::string kEndOfLog = "Unhandled Error #62: Line:242 Input past end of file Continue?";

const RenderCase kCases[] = {
    {"worked_example", "worked_example", 0, 0, {}, 0},
    {"worked_example", "worked_example", 3, 0, {}, 0},  // later passes draw the same picture
    {"time_formats", "time_formats", 0, 0, {}, 0},
    {"snr_off_chart", "snr_off_chart", 0, 0, {}, 0},
    {"watched_twice", "watched_twice", 0, 0, {}, 0},
    {"long_others", "long_others", 0, 0, {}, 0},
    {"empty_last_line", "empty_last_line", 0, 1, {kEndOfLog}, 1},
    // Every pass reports the same; two passes report twice.
    {"empty_last_line", "empty_last_line", 2, 1, {kEndOfLog, kEndOfLog}, 2},
    // A log that cannot be opened: the open, the header and the end test
    // report, the end test counts as the end, and the chart has no spot.
    {"missing_log", "missing_log", 0, 1,
     {"Unhandled Error #53: Line:239 File not found Continue? (file: FOLDER/missing.log)",
      "Unhandled Error #52: Line:240 Bad file name or number Continue?",
      "Unhandled Error #52: Line:241 Bad file name or number Continue?"},
     3},
    // A log path naming a device (/dev/zero, which never ends) is refused at
    // the open; the run finishes and draws what a missing log draws.
    {"missing_log", "device_log", 0, 1,
     {"Unhandled Error #64: Line:239 Bad file name Continue? (file: /dev/zero)",
      "Unhandled Error #52: Line:240 Bad file name or number Continue?",
      "Unhandled Error #52: Line:241 Bad file name or number Continue?"},
     3},
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.folder << " --passes " << c.passes; }

std::vector<std::string> readLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::map<std::string, std::uintmax_t> listing(const fs::path& folder) {
    std::map<std::string, std::uintmax_t> files;
    for (const auto& entry : fs::directory_iterator(folder)) files[entry.path().filename().string()] = entry.file_size();
    return files;
}

// A folder for one case's output, of this process alone: other runs of the
// suite on the same machine use the same temporary folder.
fs::path workFolder(const std::string& name) {
    return fs::path(::testing::TempDir()) / ("render-" + name + "-" + std::to_string(::getpid()));
}

class RenderGolden : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderGolden, PictureReportsAndExitStatus) {
    const RenderCase& c = GetParam();
    const fs::path folder = kRenderDir / "fixtures" / c.folder;
    const fs::path work = workFolder(std::string(c.name) + "-" + std::to_string(c.passes));
    fs::create_directories(work);
    const fs::path out = work / "out.png";
    const fs::path err = work / "stderr.txt";
    fs::remove(out);
    const auto before = listing(folder);

    std::ostringstream command;
    command << testing::targetCommandLine(KESTREL_RENDER_EXE);
    if (c.passes) command << " --passes " << c.passes;
    command << " \"" << folder.string() << "\" \"" << out.string() << "\" 2>\"" << err.string() << '"';
    const int raw = std::system(command.str().c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << command.str();
    EXPECT_EQ(WEXITSTATUS(raw), c.exitStatus);

    const std::vector<std::string> reports = readLines(err);
    EXPECT_EQ(reports.size(), c.reportCount);
    for (std::size_t i = 0; i < c.firstReports.size() && i < reports.size(); ++i) {
        std::string expected = c.firstReports[i];
        if (const auto at = expected.find("FOLDER"); at != std::string::npos) expected.replace(at, 6, folder.string());
        EXPECT_EQ(reports[i], expected) << "report " << i + 1;
    }
    EXPECT_EQ(listing(folder), before) << "the folder must be left as it was";

    png::RgbImage actual;
    std::string error;
    ASSERT_TRUE(png::readRgbPng(out.string(), actual, error)) << error;
    ASSERT_EQ(actual.width, 640);
    ASSERT_EQ(actual.height, 480);

    EXPECT_TRUE(testing::matchesGolden(actual, kRenderDir / "golden" / (std::string(c.name) + ".png")))
        << "see tests/render/README.md";
    fs::remove_all(work);
}

struct BadCommand {
    const char* arguments;
    const char* why;
};

TEST(RenderCommandLine, RefusedWithoutWritingAPicture) {
    const fs::path work = workFolder("command-line");
    fs::create_directories(work);
    const fs::path out = work / "out.png";
    const std::string folder = (kRenderDir / "fixtures" / "worked_example").string();
    const BadCommand cases[] = {
        {"", "no operands"},
        {"FOLDER", "no output file"},
        {"FOLDER OUT OUT", "one operand too many"},
        {"--passes 0 FOLDER OUT", "no pass to run"},
        {"--passes x FOLDER OUT", "not a number"},
        {"--passes 2x FOLDER OUT", "trailing letters"},
        {"FOLDER OUT --passes", "option without its number"},
        {"--every 0.005 FOLDER OUT", "an interval below a hundredth of a second"},
        {"--every 86401 FOLDER OUT", "an interval above a day"},
        {"--every soon FOLDER OUT", "an interval that is not a number"},
        {"--frames 2 FOLDER OUT", "unknown option"},
        {"FOLDER/heard.txt OUT", "a file, not a folder"},
        {"--user-folder OUT", "the user's folder is for the installed program only"},
        {"--user-folder FOLDER OUT", "a folder as well as the user's"},
        {"--user-folder --windows-paths OUT", "the user's folder is read as kestrel reads it"},
    };
    for (const BadCommand& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove(out);
        std::string arguments = c.arguments;
        for (auto [word, value] : {std::pair<std::string, std::string>{"FOLDER", folder}, {"OUT", out.string()}}) {
            for (std::size_t at; (at = arguments.find(word)) != std::string::npos;) arguments.replace(at, word.size(), value);
        }
        const std::string command = testing::targetCommandLine(KESTREL_RENDER_EXE) + " " + arguments + " 2>/dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 2);
        EXPECT_FALSE(fs::exists(out));
    }
    fs::remove_all(work);
}

// A log named "logs\heard.txt", a plain file name on Linux: the default
// (and --linux-paths) reads it as kestrel does, --windows-paths as the
// Windows program, which looks for heard.txt in a folder "logs" that is not
// there. The folder's own name holds a backslash too.
TEST(RenderLinuxPaths, ABackslashIsACharacterOfTheFileName) {
    const fs::path work = workFolder("linux-paths");
    const fs::path folder = work / "shack\\kestrel";
    fs::create_directories(folder);
    const fs::path example = kRenderDir / "fixtures" / "worked_example";
    fs::copy_file(example / "heard.txt", folder / "logs\\heard.txt");
    {
        std::ofstream setup(folder / "KestrelUS003.set", std::ios::binary);
        setup << "logs\\heard.txt\r\nQ1AAA\r\nQ2BBB\r\nQ3CCC\r\nQ4DDD\r\nQ5EEE\r\nQ6FFF\r\n";
    }
    struct Row {
        const char* option;
        int exitStatus;
        const char* firstReport;  // empty: none
        const char* why;
    };
    const Row rows[] = {
        {"", 0, "", "the file of that name, drawn as the worked example"},
        {"--linux-paths", 0, "", "the same, asked for"},
        {"--windows-paths", 1, "Unhandled Error #76: Line:239 Path not found Continue? (file: FOLDER/logs/heard.txt)",
         "a separator: logs/heard.txt is not there"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const fs::path out = work / "out.png";
        const fs::path err = work / "stderr.txt";
        fs::remove(out);
        const std::string command = testing::targetCommandLine(KESTREL_RENDER_EXE) + " " + row.option + " '" +
                                    folder.string() + "' '" + out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), row.exitStatus);
        const std::vector<std::string> reports = readLines(err);
        if (*row.firstReport == '\0') {
            EXPECT_TRUE(reports.empty()) << reports.front();
        } else {
            ASSERT_FALSE(reports.empty());
            std::string expected = row.firstReport;
            if (const auto at = expected.find("FOLDER"); at != std::string::npos) expected.replace(at, 6, folder.string());
            EXPECT_EQ(reports.front(), expected);
        }
        png::RgbImage actual;
        std::string error;
        ASSERT_TRUE(png::readRgbPng(out.string(), actual, error)) << error;
        if (row.exitStatus == 0) {
            EXPECT_TRUE(testing::matchesGolden(actual, kRenderDir / "golden" / "worked_example.png"));
        }
    }
    fs::remove_all(work);
}

struct InfoCase {
    const char* arguments;
    const char* firstLine;  // of standard output
    const char* why;
};

// --help and --version answer on standard output with status 0, whatever
// else is on the line, and draw nothing.
TEST(RenderCommandLine, HelpAndVersionAnswerWithoutDrawing) {
    const fs::path work = workFolder("help");
    fs::create_directories(work);
    const fs::path out = work / "out.png";
    const std::string folder = (kRenderDir / "fixtures" / "worked_example").string();
    const std::string usage = "usage: kestrel-render [--passes N] [--every S] [--windows-paths] FOLDER OUT.png";
    const std::string version = std::string("kestrel-render ") + KESTREL_VERSION;
    const InfoCase cases[] = {
        {"--help", usage.c_str(), "the usage, then what the options do"},
        {"--version", version.c_str(), "the project's version"},
        {"--help FOLDER OUT", usage.c_str(), "a picture is not drawn"},
        {"--passes 2 --version FOLDER OUT", version.c_str(), "after another option"},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove(out);
        std::string arguments = c.arguments;
        for (auto [word, value] : {std::pair<std::string, std::string>{"FOLDER", folder}, {"OUT", out.string()}}) {
            for (std::size_t at; (at = arguments.find(word)) != std::string::npos;) arguments.replace(at, word.size(), value);
        }
        const fs::path stdoutFile = work / "stdout.txt";
        const std::string command = testing::targetCommandLine(KESTREL_RENDER_EXE) + " " + arguments + " >\"" +
                                    stdoutFile.string() + "\" 2>/dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 0);
        const std::vector<std::string> lines = readLines(stdoutFile);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.firstLine);
        if (c.firstLine == version) {
            EXPECT_EQ(lines.size(), 1u);
        }
        EXPECT_FALSE(fs::exists(out));
    }
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Folders, RenderGolden, ::testing::ValuesIn(kCases), [](const auto& param) {
    return std::string(param.param.folder) + "_passes" + std::to_string(param.param.passes);
});

// With --every the tool runs until it is told to stop: a stop signal ends
// it with status 0 (not the signal's), the picture written. The signal is
// sent once the first picture is there, when the run is well under way.
TEST(RenderEvery, AStopSignalEndsTheRunWithStatusZero) {
    struct Row {
        int signal;
        const char* why;
    };
    const Row rows[] = {
        {SIGTERM, "what systemd and a logout send"},
        {SIGHUP, "the terminal or the session is gone"},
        {SIGINT, "Ctrl+C in the terminal"},
    };
    const fs::path work = workFolder("every-signal");
    fs::create_directories(work);
    const fs::path out = work / "out.png";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        fs::remove(out);
        testing::ChildProcess render(testing::targetProgram(
            KESTREL_RENDER_EXE, {"--every", "0.2", (kRenderDir / "fixtures" / "worked_example").string(), out.string()}));
        ASSERT_TRUE(render.started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(out) && render.running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(fs::exists(out)) << "no picture within 30 s";
        ASSERT_TRUE(render.sendSignal(row.signal)) << "the run ended by itself";
        EXPECT_EQ(render.finish(), 0) << "-1: ended by the signal";
    }
    fs::remove_all(work);
}

}  // namespace
}  // namespace kestrel
