// kestrel-render [--passes N] [--every S] [--windows-paths] FOLDER OUT.png
// kestrel-render [--passes N] [--every S] --user-folder OUT.png
// kestrel-render --help | --version
//
// Runs the program itself on the headless backend as if kestrel.exe stood
// in FOLDER: start-up, then passes of the main loop until N refresh passes
// (default 1) are done, reading the setup file and the spot log exactly as
// the program does. The picture of the surface at the end of the Nth
// refresh pass is written to OUT.png.
//
// With --every S (seconds, fractions allowed) it keeps going: a refresh
// pass every S seconds of real time, until SIGTERM, SIGHUP or SIGINT (exit
// status 0) or, with --passes too, N refresh passes. After each refresh pass the
// picture replaces OUT.png at once: it is written to a hidden file in the
// same folder and renamed over OUT.png, so that a web server serving it
// never hands out half a picture. Those two are the only files it writes
// (but for the making of the user's folder with --user-folder, and the
// update of the help file in it).
//
// The folder is read as the Linux program kestrel reads it: a backslash in
// a path is an ordinary character of a file name. With --windows-paths it
// is read as the Windows program reads it, a backslash being a folder
// separator (for a folder kept for kestrel.exe, a shared drive for
// instance). --linux-paths, the default, is still taken.
//
// With --user-folder (installed from the package only) the folder is the
// user's Kestrel folder, $XDG_CONFIG_HOME/kestrel or ~/.config/kestrel,
// made from the shipped samples first when it is not there yet, exactly as
// the installed kestrel makes it on its first start; paths are then read
// as kestrel reads them (never --windows-paths). This is what the user service
// kestrel-chart.service runs.
//
// Each error report goes to standard error as one line, the caption and the
// text with its line feeds written as blanks (the report of a failed open
// then names the file: " (file: /path/to/it)"), and is answered Yes, except
// the 51st of the run (with --every: of one refresh), which is answered No
// and ends the program (a read failure that stays would otherwise report
// for ever); the picture is then taken as the program left it. Exit status:
// 0 when no report was shown (with --every: when ended by a signal), 1 when
// one was (with --every: when a report was answered No), 2 when the command
// line was wrong or the picture could not be written. --help and --version
// print the usage or the version to standard output and end with status 0.
//
// With --every the run has no end of its own: the program's clock (the
// headless backend's virtual clock, which only the program's waits move)
// has no limit then. Without --every, a guard ends a run whose program
// time goes on for an hour past the last refresh pass without another
// (exit status 2): only waits move that clock, and the one wait inside a
// refresh pass is the bell's quarter second, which no real log rings
// 14,400 times.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/FailedOpenNote.h"
#include "app/LoggedDialogs.h"
#include "app/Program.h"
#include "app/RuntimeErrorReport.h"
#include "display/DisplaySurface.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/posix/ProgramFile.h"
#include "platform/posix/UserFolder.h"
#include "tools/png/PngFile.h"

namespace {

constexpr int kReportsAnsweredYes = 50;
// Program time allowed from one refresh pass to the next without --every.
constexpr std::int64_t kRefreshGuardMs = 3'600'000;

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int) { stopSignal = 1; }

constexpr const char* kUsage =
    "usage: kestrel-render [--passes N] [--every S] [--windows-paths] FOLDER OUT.png\n"
    "       kestrel-render [--passes N] [--every S] --user-folder OUT.png\n";

int usage(const char* why) {
    std::cerr << "kestrel-render: " << why << "\n" << kUsage;
    return 2;
}

int help() {
    std::cout << kUsage
              << "\n"
                 "Draws Kestrel's chart of FOLDER (which holds KestrelUS003.set, as kestrel's\n"
                 "folder does) without a window and writes it to OUT.png. Each error report\n"
                 "goes to standard error as one line and is answered Yes.\n"
                 "\n"
                 "  --passes N  run N refresh passes (default 1), from 1 to 100000\n"
                 "  --every S   keep refreshing every S seconds (0.01 to 86400), replacing\n"
                 "              OUT.png in one step each time, until SIGTERM, SIGHUP or SIGINT\n"
                 "              (or N passes with --passes)\n"
                 "  --windows-paths  read paths as the Windows program does: a backslash\n"
                 "              separates folders (default: as the Linux kestrel does, a\n"
                 "              backslash is a character of a file name)\n"
                 "  --user-folder  use your Kestrel folder ($XDG_CONFIG_HOME/kestrel or\n"
                 "              ~/.config/kestrel) instead of FOLDER, made from the shipped\n"
                 "              samples first if it is not there (installed program only);\n"
                 "              reads paths as the Linux kestrel does\n"
                 "  --help      print this and exit\n"
                 "  --version   print the version and exit\n"
                 "\n"
                 "Exit status: 0 when no report was shown (with --every: ended by a signal),\n"
                 "1 when one was, 2 when the command line was wrong or OUT.png could not be\n"
                 "written.\n";
    return 0;
}

// The picture at the end of a refresh pass. The pass settles the surface
// at its end (the text it put off is written), so the plane's indices
// through its palette are what snapshot() shows; taken as they stand they
// need no turning into RGB and back for the file.
void takePicture(const kestrel::DisplaySurface& surface, kestrel::png::IndexedImage& picture) {
    picture.width = kestrel::DisplaySurface::kWidth;
    picture.height = kestrel::DisplaySurface::kHeight;
    surface.copyIndexPlane(picture.indices);
    // As snapshot() reads an index.
    for (std::uint8_t& index : picture.indices) index &= 0x0F;
    picture.palette.resize(16);
    for (int i = 0; i < 16; ++i) picture.palette[static_cast<std::size_t>(i)] = surface.paletteEntry(i);
}

bool writePicture(const std::string& path, const kestrel::png::IndexedImage& picture) {
    std::string error;
    if (kestrel::png::writeIndexedPng(path, picture, error)) return true;
    std::cerr << "kestrel-render: cannot write " << path << ": " << error << '\n';
    return false;
}

// The picture as the surface shows it now, text still put off included.
bool writeShownPicture(const std::string& path, const kestrel::DisplaySurface& surface) {
    std::vector<std::uint8_t> rgb;
    surface.snapshot(rgb);
    const kestrel::png::RgbImage image{kestrel::DisplaySurface::kWidth, kestrel::DisplaySurface::kHeight, std::move(rgb)};
    std::string error;
    if (kestrel::png::writeRgbPng(path, image, error)) return true;
    std::cerr << "kestrel-render: cannot write " << path << ": " << error << '\n';
    return false;
}

// Writes the picture beside `path` under a hidden name, then renames it over
// `path`: a reader of `path` sees the old picture or the new one, whole.
bool replacePicture(const std::string& path, const kestrel::png::IndexedImage& picture) {
    const std::filesystem::path target(path);
    std::string hidden(1, '.');
    hidden.append(target.filename().string()).append(".new-").append(std::to_string(::getpid()));
    const std::filesystem::path temporary = target.parent_path() / hidden;
    if (!writePicture(temporary.string(), picture)) return false;
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::cerr << "kestrel-render: cannot replace " << path << ": " << error.message() << '\n';
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

// Sleeps for `seconds` of real time, or until a stop signal comes.
void waitOrStop(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (stopSignal == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

int main(int argc, char** argv) {
    using kestrel::platform::Answer;
    using kestrel::platform::Buttons;
    using kestrel::platform::ShownBox;

    long passes = 1;
    bool passesGiven = false;
    double every = 0;  // 0: no --every
    bool windowsPaths = false;
    bool userFolder = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") return help();
        if (arg == "--version") {
            std::cout << "kestrel-render " KESTREL_VERSION "\n";
            return 0;
        }
        if (arg == "--passes") {
            if (++i == argc) return usage("--passes needs a number");
            char* end = nullptr;
            passes = std::strtol(argv[i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || passes < 1 || passes > 100000) {
                return usage("--passes needs a whole number from 1 to 100000");
            }
            passesGiven = true;
        } else if (arg == "--every") {
            if (++i == argc) return usage("--every needs a number of seconds");
            char* end = nullptr;
            every = std::strtod(argv[i], &end);
            if (*argv[i] == '\0' || *end != '\0' || !(every >= 0.01 && every <= 86400)) {
                return usage("--every needs a number of seconds from 0.01 to 86400");
            }
        } else if (arg == "--linux-paths") {
            windowsPaths = false;
        } else if (arg == "--windows-paths") {
            windowsPaths = true;
        } else if (arg == "--user-folder") {
            userFolder = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage(("unknown option " + arg).c_str());
        } else {
            operands.push_back(arg);
        }
    }
    if (userFolder && windowsPaths) return usage("--user-folder reads paths as kestrel does, not --windows-paths");
    const bool linuxPaths = !windowsPaths;
    std::string programPath;
    if (userFolder) {
        if (operands.size() != 1) return usage("--user-folder needs an output file and no folder");
        const auto place = kestrel::platform::placeToRun(kestrel::platform::programFileRealPath(), "kestrel",
                                                         std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
        if (!place.error.empty()) {
            std::cerr << "kestrel-render: " << place.error << '\n';
            return 2;
        }
        if (!place.userFolder) {
            std::cerr << "kestrel-render: --user-folder: this kestrel-render is not installed (no "
                         "../share/kestrel/KestrelUS003.set beside its bin/ folder)\n";
            return 2;
        }
        programPath = place.programPath;
    } else {
        if (operands.size() != 2) return usage("needs a folder and an output file");
        const std::string folder = operands[0];
        if (!std::filesystem::is_directory(folder)) return usage(("not a folder: " + folder).c_str());
        // Read as the Linux program reads: the folder may hold a backslash or
        // a colon, which the portable code would cut the path at.
        programPath = linuxPaths
                          ? kestrel::platform::cuttableProgramPath(std::filesystem::absolute(folder).string() + "/kestrel")
                          : folder + "/kestrel.exe";
        if (programPath.empty()) return usage(("cannot open the folder " + folder).c_str());
    }
    // Start-up makes the folder the current directory; the output path is
    // meant from where we were started.
    const std::string outPath = std::filesystem::absolute(operands.back()).string();

    kestrel::platform::HeadlessPlatform headless(linuxPaths ? kestrel::platform::Backslash::Character
                                                            : kestrel::platform::Backslash::Separator);
    headless.process().setProgramPath(programPath);
    headless.process().applyDirectoryChanges(true);
    // The tool counts the reports itself, per refresh with --every.
    headless.dialogs().setBoxLimit(static_cast<std::size_t>(-1));
    headless.clock().setTimeLimitMs(every > 0 ? std::numeric_limits<std::int64_t>::max() : kRefreshGuardMs);

    if (every > 0) {
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGHUP, &action, nullptr);
    }

    // The report of a failed open names the file, as kestrel's line does.
    const kestrel::platform::PosixFiles namer(linuxPaths ? kestrel::platform::Backslash::Character
                                                         : kestrel::platform::Backslash::Separator);
    kestrel::FailedOpenNote noted(headless.files(), [&](const std::string& path) { return namer.shownName(path); });
    kestrel::platform::Platform& base = headless.platform();
    kestrel::platform::Platform platform{base.clock, noted,       base.window, base.dialogs,
                                         base.menus, base.shell, base.process};

    int reports = 0;
    int reportsThisRefresh = 0;
    bool answeredNo = false;
    headless.dialogs().setPolicy([&](const ShownBox& box) {
        ++reports;
        std::cerr << kestrel::reportLine(box.caption, box.text);
        if (box.buttons == Buttons::YesNo) {
            if (const auto name = noted.take()) std::cerr << kestrel::fileNote(*name);
        }
        std::cerr << '\n' << std::flush;
        if (box.buttons != Buttons::YesNo) return Answer::Ok;
        if (++reportsThisRefresh <= kReportsAnsweredYes) return Answer::Yes;
        answeredNo = true;
        return Answer::No;
    });

    kestrel::png::IndexedImage picture;
    long refreshPasses = 0;
    bool pictureFailed = false;
    kestrel::ProgramOptions options;
    // No window here: the pictures are taken at the end of refresh passes.
    options.presentation = kestrel::ProgramOptions::Presentation::None;
    // A pass can only resume from the checkpoints of the pass before it. In
    // a run of one refresh pass nothing would use them, and keeping them
    // (hashing every byte of the log, tracking every pixel set, copying the
    // surface now and then) costs a tenth of a long log's pass. The pass is
    // the same either way.
    if (passes == 1 && (every == 0 || passesGiven)) options.resume = kestrel::RefreshPass::Resume::Off;
    options.afterPass = [&](kestrel::Program& program, bool refreshPass) {
        if (stopSignal != 0) {
            program.requestExit();
            return;
        }
        if (!refreshPass) return;
        ++refreshPasses;
        headless.forgetRecords();
        if (every == 0) headless.clock().setTimeLimitMs(headless.clock().nowMs() + kRefreshGuardMs);
        if (every > 0) {
            reportsThisRefresh = 0;
            takePicture(program.surface(), picture);
            if (!replacePicture(outPath, picture)) pictureFailed = true;
            if (pictureFailed || (passesGiven && refreshPasses == passes)) {
                program.requestExit();
                return;
            }
            waitOrStop(every);
            if (stopSignal != 0) program.requestExit();
            return;
        }
        if (refreshPasses != passes) return;
        takePicture(program.surface(), picture);
        program.requestExit();
    };

    kestrel::Program program(platform, options);
    const auto code = headless.run([&](kestrel::platform::Platform&) { program.run(); });
    if (!code) {
        std::cerr << "kestrel-render: the run was cut off: " << (headless.abortReason() ? headless.abortReason() : "?")
                  << '\n';
    }
    if (every > 0) {
        if (pictureFailed || !code) return 2;
        return answeredNo ? 1 : 0;
    }
    // Ended before the Nth refresh pass (No to a report): the picture as it
    // stands.
    const bool written = picture.indices.empty() ? writeShownPicture(outPath, program.surface()) : writePicture(outPath, picture);
    if (!written) return 2;
    if (!code) return 2;
    return reports == 0 ? 0 : 1;
}
