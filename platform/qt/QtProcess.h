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
// itself. Standard output and error are flushed first in either case.
#pragma once

#include "platform/Platform.h"

namespace kestrel::platform {

class QtProcess final : public Process {
public:
    std::string programPath() override;
    void setCurrentDirectory(const std::string& folder) override;
    void selectExtendedPrecision() override;
    void startCompanion(std::function<void()> tick, std::uint32_t periodMs) override;
    void startControlThread(std::function<void()> body) override;
    [[noreturn]] void runUntilExit() override;
    [[noreturn]] void exitProcess(std::uint32_t code) override;
};

}  // namespace kestrel::platform
