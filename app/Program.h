// Program: the whole system composed on one platform, and its control thread.
//
// Program owns every state of the run (error state, control words, key
// queue, surface, channels, setup data, the spot record, menu state, chart
// and plotter) and lends each component the parts it uses. run() starts the
// process in order: the current directory becomes the program's folder,
// the control thread starts, then the window and the stop watcher. It never
// returns; the process ends through the stop watcher (exit request, No in an
// error report, the closing prompt) or a critical error.
//
// The control thread runs start-up and then one pass of the main loop after
// another; every step carries its statement number through the StepRunner,
// which runs the event check after it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/ControlWords.h"
#include "app/EventChecker.h"
#include "app/KeyQueue.h"
#include "app/MenuCommands.h"
#include "app/RefreshPass.h"
#include "app/StopWatcher.h"
#include "app/WindowInput.h"
#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "display/DisplaySurface.h"
#include "input/ItemReader.h"
#include "input/SetupFile.h"
#include "input/SpotLog.h"
#include "platform/Platform.h"

namespace kestrel {

inline constexpr const char* kTitleText = "Kestrel V0.03 US Edition 13/07/15";

class Program;

struct ProgramOptions {
    // Called on the control thread at the end of every pass (after statement
    // 291), with whether the pass was a refresh pass. Tools use it to look at
    // the surface or to end the run (Program::requestExit).
    std::function<void(Program& program, bool refreshPass)> afterPass;
    // Off: every refresh pass reads the log from its start (the benchmark
    // compares the two).
    RefreshPass::Resume resume = RefreshPass::Resume::On;
    // What the stop watcher shows in the window: the surface whenever it has
    // changed (OnChange), a snapshot at every tick whether or not it changed
    // (EveryTick, the plain path the tests compare with), or nothing (None:
    // a tool without a window that takes its pictures itself).
    enum class Presentation { OnChange, EveryTick, None };
    Presentation presentation = Presentation::OnChange;
};

// The folder that holds the program file: the path cut at its last
// backslash, slash or colon; a colon stays ("C:kestrel.exe" gives "C:").
std::string programFolder(const std::string& programPath);

class Program {
public:
    explicit Program(platform::Platform& platform, ProgramOptions options = {});
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    [[noreturn]] void run();

    // For tools and tests, from the control thread (afterPass).
    void requestExit() { words_.requestExit(); }
    ErrorState& errors() { return errors_; }
    ControlWords& words() { return words_; }
    KeyQueue& keys() { return keys_; }
    DisplaySurface& surface() { return surface_; }
    const SetupData& setup() const { return refreshPass_.setup(); }
    const SpotRecord& record() const { return refreshPass_.record(); }
    std::int32_t refreshCounter() const { return refreshCounter_; }
    platform::WindowHandle windowHandle() const { return windowHandle_; }

private:
    [[noreturn]] void runControlThread();
    void zeroState();
    void runPass();

    void setTitle(const std::string& title);
    void delay(double seconds);
    std::string readKey();
    [[noreturn]] void endProgram();

    bool takePicture(std::vector<std::uint8_t>& rgb);
    // The stop watcher's sleep while the surface shows what it presented.
    void idleUntilChanged(std::uint64_t seen);
    static constexpr std::uint32_t kWatcherIdleMs = 1000;

    platform::Platform& platform_;
    ProgramOptions options_;

    ErrorState errors_;
    ControlWords words_;
    KeyQueue keys_;
    // Rung by the window thread and the stop watcher when they set the
    // event flag; the control thread's delay waits on it.
    platform::WakeUp wake_;
    // Rung by the surface's first change after the stop watcher went idle,
    // and by an exit request; the idle stop watcher waits on it.
    platform::WakeUp watcherBell_;
    WindowInput input_{words_, errors_, keys_, &wake_};
    ControlEventChecker checker_{errors_, words_, platform_.clock, platform_.dialogs};
    StepRunner steps_{errors_, checker_};
    DisplaySurface surface_{errors_, platform_.clock};
    ItemReader reader_{errors_, platform_.files};
    MenuCommands menuCommands_{errors_, platform_.menus, platform_.shell};
    RefreshPass refreshPass_{surface_, errors_, reader_, OthersList::Search::Indexed, options_.resume};
    StopWatcher stopWatcher_;

    // The control thread's own state.
    std::string titleText_;
    std::int32_t refreshCounter_ = 0;
    platform::WindowHandle windowHandle_ = 0;
    std::string keyText_;
};

// Builds the program on `platform` and runs it. Never returns.
[[noreturn]] void runProgram(platform::Platform& platform, const ProgramOptions& options = {});

}  // namespace kestrel
