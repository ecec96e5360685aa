// docs/chart.png, the picture README.md opens with, must show what
// kestrel-render draws from sample/ today, pixel for pixel; when the chart
// or the sample changes on purpose, the picture is drawn again with the
// command the failure prints.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TargetProgram.h"
#include "tools/png/PngFile.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Shared by the two failures a redraw can cure: a picture that cannot be read and one whose pixels
// differ.
constexpr char kRegenerate[] =
    "draw it again from the top of the tree and look at it before committing:\n"
    "    cmake --build build/linux --target kestrel-render\n"
    "    build/linux/tools/render/kestrel-render sample docs/chart.png";

// Runs the real program as a separate process and decodes both PNG files before comparing, so a
// difference in compression alone does not fail the test.
TEST(DocsChart, IsWhatKestrelRenderDrawsFromTheSample) {
    const fs::path source(KESTREL_SOURCE_DIR);
    const fs::path work = fs::path(::testing::TempDir()) / "docs-chart";
    fs::create_directories(work);
    const fs::path out = work / "chart.png";
    // Removes the result of an earlier run, which could otherwise be read as if this run had drawn
    // it. A file that is not there is no error.
    fs::remove(out);

    // The quotes keep a path with blanks in it as one argument for the shell.
    const std::string command = testing::targetCommandLine(KESTREL_RENDER_EXE) + " \"" + (source / "sample").string() +
                                "\" \"" + out.string() + '"';
    const int raw = std::system(command.c_str());
    // The value is a wait status, not an exit code: on Linux an exit code of 1 arrives as 256. The
    // exit code means something only after a normal exit, so that is asserted first.
    ASSERT_TRUE(WIFEXITED(raw)) << command;
    ASSERT_EQ(WEXITSTATUS(raw), 0) << "the sample must draw without a report: " << command;

    png::RgbImage drawn, committed;
    std::string error;
    ASSERT_TRUE(png::readRgbPng(out.string(), drawn, error)) << error;
    ASSERT_TRUE(png::readRgbPng((source / "docs" / "chart.png").string(), committed, error))
        << error << "\ndocs/chart.png is missing or unreadable; " << kRegenerate;
    // Equal dimensions are required before the loop, which uses the drawn picture's length to
    // index both.
    ASSERT_EQ(committed.width, drawn.width);
    ASSERT_EQ(committed.height, drawn.height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < drawn.rgb.size(); i += 3) {
        if (drawn.rgb[i] != committed.rgb[i] || drawn.rgb[i + 1] != committed.rgb[i + 1] ||
            drawn.rgb[i + 2] != committed.rgb[i + 2]) {
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0u) << "docs/chart.png no longer shows what kestrel-render draws from sample/ ("
                             << out.string() << "); " << kRegenerate;
}

}  // namespace
}  // namespace kestrel
