// Win32Process: the program's own process: its file path, the current
// directory, the x87 precision of the control thread, the stop watcher
// thread, the control thread and the end of the process.
#pragma once

#include "platform/Platform.h"

namespace kestrel::platform {

class Win32Process final : public Process {
public:
    std::string programPath() override;
    void setCurrentDirectory(const std::string& folder) override;
    // Sets the x87 precision-control field to 64-bit significand on the
    // calling thread; long double arithmetic then rounds there and nowhere
    // coarser.
    void selectExtendedPrecision() override;
    // The companion thread is detached: it runs until ExitProcess.
    void startCompanion(std::function<void()> tick, std::uint32_t periodMs) override;
    // A detached thread of its own; the starting thread then idles in
    // runUntilExit until ExitProcess ends everything.
    void startControlThread(std::function<void()> body) override;
    [[noreturn]] void runUntilExit() override;
    [[noreturn]] void exitProcess(std::uint32_t code) override;
};

}  // namespace kestrel::platform
