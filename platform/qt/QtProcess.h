// QtProcess: the desktop program's own process: its file path, the current
// directory, the x87 precision of the control thread, the stop watcher and
// control threads, Qt's event loop and the end of the process.
//
// The main thread is the GUI thread: runUntilExit runs Qt's event loop on
// it. The control thread and the stop watcher are threads of their own,
// detached; neither ever returns.
//
// exitProcess, from any thread, asks the event loop to stop with the exit
// code and waits; the GUI thread leaves the loop and ends the process with
// that code, without running destructors or exit handlers while the other
// threads still sleep (the control thread is parked by then). Should the
// loop not stop within two seconds, the calling thread ends the process
// itself; once the display is lost (the GUI thread gone, QtSessionEnd), at
// once. Standard output and error are flushed first in either case.
#pragma once

#include <string>
#include <utility>

#include "platform/Platform.h"

namespace kestrel::platform {

class QtProcess final : public Process {
public:
    // The program's own file (ProgramFile.h), or, for an installed program,
    // the path that start-up is to take as the program's: a file in the
    // user's Kestrel folder (UserFolder.h).
    QtProcess() = default;
    explicit QtProcess(std::string programPath) : programPath_(std::move(programPath)), given_(true) {}

    std::string programPath() override;
    void setCurrentDirectory(const std::string& folder) override;
    void selectExtendedPrecision() override;
    void startCompanion(std::function<void()> tick, std::uint32_t periodMs) override;
    void startControlThread(std::function<void()> body) override;
    [[noreturn]] void runUntilExit() override;
    [[noreturn]] void exitProcess(std::uint32_t code) override;

private:
    std::string programPath_;
    bool given_ = false;
};

}  // namespace kestrel::platform
