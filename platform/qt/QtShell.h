// QtShell: the one command the program starts, opening a file in the
// desktop's editor.
//
// The program asks for "CMD" with the parameters "/C start notepad FILE",
// its way of opening FILE in Notepad on Windows. Exactly that form becomes
// `xdg-open FILE` (FILE as one argument, blanks and all), found on the PATH
// and started without a shell and without waiting for it: xdg-open hands
// the file to the desktop's editor for text files. The start counts as done
// with kStartedWithoutProcess, for which waiting and closing do nothing, so
// the control thread goes on at once and never waits for the editor.
//
// Any other command, and a start that fails (no xdg-open on the PATH),
// returns 0, like a command that cannot be started on Windows: the program
// then shows nothing and raises no error.
//
// xdg-open ends with status 3 when the desktop has no program for the file
// (a bare window manager, or no editor installed): nothing opens, and the
// only trace would be xdg-open's own lines. So the thread that waits for
// it writes one line to standard error that says so and what to do
// (openerFailureLine), as it does for any other failure of xdg-open.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace kestrel::platform {

class QtShell final : public Shell {
public:
    // Never a process id: nothing is ever waited for.
    static constexpr ProcessHandle kStartedWithoutProcess = 1;
    // Starts a program from an argument vector without waiting for it;
    // false when it could not be started.
    using Spawn = std::function<bool(const std::vector<std::string>& argv)>;

    // The default spawn is spawnDetached (platform/posix).
    QtShell();
    explicit QtShell(Spawn spawn) : spawn_(std::move(spawn)) {}

    ProcessHandle execute(const std::string& file, const std::string& parameters) override;
    void waitForProcess(ProcessHandle) override {}
    void closeProcessHandle(ProcessHandle) override {}

    // The argument vector that stands for `file` with `parameters`, or
    // nothing when the command is not the one this backend knows.
    static std::optional<std::vector<std::string>> openerCommand(const std::string& file, const std::string& parameters);
    // The line for standard error when xdg-open, opening `file`, ended with
    // `status`; nothing when it opened the file (status 0).
    static std::optional<std::string> openerFailureLine(const std::string& file, int status);

private:
    Spawn spawn_;
};

}  // namespace kestrel::platform
