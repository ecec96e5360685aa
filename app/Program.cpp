#include "app/Program.h"

#include <cstdlib>
#include <utility>

#include "app/Delay.h"
#include "app/Park.h"

namespace kestrel {

std::string programFolder(const std::string& programPath) {
    const auto cut = programPath.find_last_of("\\/:");
    if (cut == std::string::npos) return {};
    if (programPath[cut] == ':') return programPath.substr(0, cut + 1);
    // A program at the root of a drive or of the file system: cutting the
    // separator off would leave "C:" (the drive's current folder, not its
    // root) or nothing, so the root keeps its separator.
    std::string folder = programPath.substr(0, cut);
    if (folder.empty() || folder.back() == ':') folder = programPath.substr(0, cut + 1);
    return folder;
}

Program::Program(platform::Platform& platform, ProgramOptions options)
    : platform_(platform),
      options_(std::move(options)),
      stopWatcher_(words_, errors_, platform.window, platform.process,
                   options_.presentation == ProgramOptions::Presentation::None
                       ? StopWatcher::TakePicture{}
                       : StopWatcher::TakePicture{[this](std::vector<std::uint8_t>& rgb) { return takePicture(rgb); }},
                   [this] { reader_.closeAll(); },
                   options_.presentation == ProgramOptions::Presentation::OnChange
                       ? StopWatcher::ChangeCount{[this] { return surface_.changeCount(); }}
                       : StopWatcher::ChangeCount{},
                   &wake_,
                   options_.presentation == ProgramOptions::Presentation::OnChange
                       ? StopWatcher::Idle{[this](std::uint64_t seen) { idleUntilChanged(seen); }}
                       : StopWatcher::Idle{}) {
    words_.watcherBell = &watcherBell_;
    surface_.setChangeBell(&watcherBell_);
}

void Program::run() {
    const std::string folder = programFolder(platform_.process.programPath());
    if (!folder.empty()) platform_.process.setCurrentDirectory(folder);
    platform_.process.startControlThread([this] { runControlThread(); });
    platform_.window.start(input_);
    platform_.process.startCompanion([this] { stopWatcher_.tick(); }, StopWatcher::kPeriodMs);
    platform_.process.runUntilExit();
    std::abort();  // runUntilExit does not return; the compiler cannot see through the call
}

void runProgram(platform::Platform& platform, const ProgramOptions& options) {
    // run() never returns: the process ends around it.
    Program program(platform, options);
    program.run();
}

// ---------------------------------------------------------------- start-up

void Program::runControlThread() {
    platform_.process.selectExtendedPrecision();
    menuCommands_.loadMenuFunctions(platform_.dialogs, platform_.process);
    zeroState();

    steps_.step(7, [&] { titleText_ = kTitleText; });
    steps_.step(8, [&] { setTitle(titleText_); });
    steps_.step(55, [&] { refreshCounter_ = 99; });
    steps_.checkpoint(60);
    steps_.checkpoint(61);
    steps_.checkpoint(62);
    // Time for the window thread to create the window and give it the title.
    steps_.step(65, [&] { delay(1.0); });
    steps_.step(66, [&] { windowHandle_ = platform_.window.findWindow(titleText_); });
    menuCommands_.createMenuBar(steps_, windowHandle_);  // 69 to 106
    refreshPass_.setUpSurface(steps_);                    // 108 to 111
    // The chart geometry constants are fixed in ChartFrame; their steps remain.
    steps_.checkpoint(112);
    steps_.checkpoint(113);
    steps_.checkpoint(114);

    for (;;) runPass();
}

void Program::zeroState() {
    // The state is built zeroed with the program; this keeps the order of
    // start-up visible and makes a second start begin from nothing too.
    titleText_.clear();
    refreshCounter_ = 0;
    windowHandle_ = 0;
    keyText_.clear();
}

// ---------------------------------------------------------------- one pass

void Program::runPass() {
    steps_.checkpoint(117);
    menuCommands_.pollMenuCommands(steps_);  // 121 to 134
    steps_.checkpoint(139);
    steps_.step(142, [&] { ++refreshCounter_; });

    bool refresh = false;
    steps_.step(143, [&] { refresh = refreshCounter_ == 100; });
    if (refresh) {
        refreshPass_.run(steps_, refreshCounter_);  // 146 to 277
    } else {
        steps_.checkpoint(234);
        steps_.checkpoint(236);  // the counter is tested again: still not 100
    }

    steps_.step(287, [&] { keyText_ = readKey(); });
    steps_.step(288, [&] {
        if (keyText_.size() == 1 && keyText_[0] == '\x1b') endProgram();
    });
    steps_.step(290, [&] { delay(0.1); });
    steps_.step(291, [&] { reader_.close(1); });

    if (options_.afterPass) options_.afterPass(*this, refresh);
}

// ---------------------------------------------------------------- operations

void Program::setTitle(const std::string& title) {
    if (errors_.isPending()) return;
    platform_.window.setTitle(title);
}

void Program::delay(double seconds) {
    // A change whose ring the idle stop watcher missed is shown now.
    surface_.ringIfIdle();
    kestrel::delay(seconds, errors_, platform_.clock, checker_, &wake_);
}

std::string Program::readKey() { return kestrel::readKey(keys_, errors_); }

void Program::endProgram() {
    reader_.closeAll();
    surface_.setTextView(30, 30);
    // The line break scrolls the one-row view: row 30 becomes background.
    surface_.writeText("", true);
    surface_.writeText("Press any key to continue", false);
    // Keys pressed before the prompt was shown do not count.
    while (!readKey().empty()) {
    }
    for (;;) {
        if (words_.stopRequested()) park(words_, platform_.clock);
        if (!readKey().empty()) break;
        platform_.clock.sleepMs(100);
    }
    words_.requestExit();
    park(words_, platform_.clock);
}

// ---------------------------------------------------------------- presentation

void Program::idleUntilChanged(std::uint64_t seen) {
    // The headless clock runs the stop watcher inside the control thread's
    // sleeps: there it only ticks.
    if (!platform_.clock.wakesOnRing()) return;
    // The bound is a second safety net; a change or an exit request rings.
    if (surface_.idleUntilChanged(seen)) platform_.clock.waitMs(kWatcherIdleMs, watcherBell_);
}

bool Program::takePicture(std::vector<std::uint8_t>& rgb) {
    if (!surface_.modeSelected()) return false;
    surface_.snapshot(rgb);
    return true;
}

}  // namespace kestrel
