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
#include "app/ErrorState.h"
#include "app/EventChecker.h"
#include "app/KeyQueue.h"
#include "app/StepRunner.h"
#include "app/StopWatcher.h"
#include "app/WindowInput.h"
#include "platform/Platform.h"

namespace kestrel {

inline constexpr const char* kTitleText = "Kestrel V0.03 US Edition 13/07/15";

class Program;

struct ProgramOptions {
    // Called on the control thread at the end of every pass (after statement
    // 291), with whether the pass was a refresh pass. Tools use it to look at
    // the surface or to end the run (Program::requestExit).
    std::function<void(Program& program, bool refreshPass)> afterPass;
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

    // Where the components of the other subsystems come in.
    void loadMenuFunctions();       // before statement 7; critical errors 259, 260
    void createMenuBar();           // statements 69 to 106
    void setUpSurface();            // statements 108 to 111
    void pollMenuCommands();        // statements 121 to 134
    void readSetup();               // statements 146 to 154
    void drawFrameAndLegend();      // statements 156 to 229
    void beginPass();               // statement 238
    void readSpotLog();             // statements 239 to 277, plotting each record
    void closeChannel1();           // statement 291
    void closeAllChannels();        // endProgram and the stop watcher
    void showClosingPrompt();       // row 30 of the surface
    bool takePicture(std::vector<std::uint8_t>& rgb);

    platform::Platform& platform_;
    ProgramOptions options_;

    ErrorState errors_;
    ControlWords words_;
    KeyQueue keys_;
    WindowInput input_{words_, errors_, keys_};
    ControlEventChecker checker_{errors_, words_, platform_.clock, platform_.dialogs};
    StepRunner steps_{errors_, checker_};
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
