// kestrel-render [--passes N] FOLDER OUT.png
//
// Runs the program itself on the headless backend as if kestrel.exe stood
// in FOLDER: start-up, then passes of the main loop until N refresh passes
// (default 1) are done, reading the setup file and the spot log exactly as
// the program does. The picture of the surface at the end of the Nth
// refresh pass is written to OUT.png; nothing else is ever written.
//
// Each error report goes to standard error as one line, the caption and the
// text with its line feeds written as blanks, and is answered Yes, except
// the 51st of the run, which is answered No and ends the program (a read
// failure that stays would otherwise report for ever); the picture is then
// taken as the program left it. Exit status: 0 when no report was shown, 1 when one was,
// 2 when the command line was wrong or the picture could not be written.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "app/RuntimeErrorReport.h"
#include "display/DisplaySurface.h"
#include "platform/headless/HeadlessPlatform.h"
#include "tools/png/PngFile.h"

namespace {

constexpr int kReportsAnsweredYes = 50;

int usage(const char* why) {
    std::cerr << "kestrel-render: " << why << "\n"
              << "usage: kestrel-render [--passes N] FOLDER OUT.png\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using kestrel::platform::Answer;
    using kestrel::platform::Buttons;
    using kestrel::platform::ShownBox;

    long passes = 1;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--passes") {
            if (++i == argc) return usage("--passes needs a number");
            char* end = nullptr;
            passes = std::strtol(argv[i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || passes < 1 || passes > 100000) {
                return usage("--passes needs a whole number from 1 to 100000");
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage(("unknown option " + arg).c_str());
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() != 2) return usage("needs a folder and an output file");
    const std::string folder = operands[0];
    if (!std::filesystem::is_directory(folder)) return usage(("not a folder: " + folder).c_str());
    // Start-up makes the folder the current directory; the output path is
    // meant from where we were started.
    const std::string outPath = std::filesystem::absolute(operands[1]).string();

    kestrel::platform::HeadlessPlatform headless;
    headless.process().setProgramPath(folder + "/kestrel.exe");
    headless.process().applyDirectoryChanges(true);

    int reports = 0;
    headless.dialogs().setPolicy([&](const ShownBox& box) {
        ++reports;
        std::cerr << kestrel::reportLine(box.caption, box.text) << '\n' << std::flush;
        if (box.buttons != Buttons::YesNo) return Answer::Ok;
        return reports > kReportsAnsweredYes ? Answer::No : Answer::Yes;
    });

    std::vector<std::uint8_t> picture;
    long refreshPasses = 0;
    kestrel::ProgramOptions options;
    options.afterPass = [&](kestrel::Program& program, bool refreshPass) {
        if (!refreshPass || ++refreshPasses != passes) return;
        program.surface().snapshot(picture);
        program.requestExit();
    };

    kestrel::Program program(headless.platform(), options);
    const auto code = headless.run([&](kestrel::platform::Platform&) { program.run(); });
    if (!code) {
        std::cerr << "kestrel-render: the run was cut off: " << (headless.abortReason() ? headless.abortReason() : "?")
                  << '\n';
    }
    // Ended before the Nth refresh pass (No to a report): the picture as it stands.
    if (picture.empty()) program.surface().snapshot(picture);

    kestrel::png::RgbImage image{kestrel::DisplaySurface::kWidth, kestrel::DisplaySurface::kHeight, picture};
    std::string error;
    if (!kestrel::png::writeRgbPng(outPath, image, error)) {
        std::cerr << "kestrel-render: cannot write " << outPath << ": " << error << '\n';
        return 2;
    }
    if (!code) return 2;
    return reports == 0 ? 0 : 1;
}
