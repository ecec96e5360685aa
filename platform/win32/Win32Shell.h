// Win32Shell: starts a command through ShellExecuteExA and waits for the
// process it started.
//
// Shown normally, no verb, no directory (the started program inherits the
// current directory), and without the shell's own error dialogs. A start
// that the shell reports as done but that left no process to wait for (the
// shell handed the file to a running program) still counts as started: its
// handle is kStartedWithoutProcess, for which waiting and closing do nothing.
#pragma once

#include "platform/Platform.h"

namespace kestrel::platform {

class Win32Shell : public Shell {
public:
    // Never a real handle: those are multiples of 4.
    static constexpr ProcessHandle kStartedWithoutProcess = 1;

    ProcessHandle execute(const std::string& file, const std::string& parameters) override;
    void waitForProcess(ProcessHandle process) override;
    void closeProcessHandle(ProcessHandle process) override;
};

}  // namespace kestrel::platform
