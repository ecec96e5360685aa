/*
 * Translates one fixed Windows command line into an argument vector for xdg-open and passes it to
 * a replaceable spawn function. The default one also gets a callback that turns the opener's exit
 * status into a line on standard error.
 */
#include "platform/qt/QtShell.h"

#include <unistd.h>

#include "platform/posix/DetachedSpawn.h"

namespace kestrel::platform {

namespace {
constexpr const char* kProgram = "CMD";
// The blank at the end belongs to the prefix, so what follows it is the file name from its first
// character.
constexpr const char* kOpenInNotepad = "/C start notepad ";
constexpr const char* kOpener = "xdg-open";
}  // namespace

QtShell::QtShell()
    : spawn_([](const std::vector<std::string>& argv) {
          // Copied into the callback, which may run after this call has returned and argv is gone.
          const std::string file = argv.size() > 1 ? argv[1] : std::string();
          return spawnDetached(argv, [file](int status) {
              const auto line = openerFailureLine(file, status);
              if (!line) return;
              // One write, so that the line never mixes with a report line
              // that the control thread writes meanwhile.
              const std::string whole = *line + "\n";
              [[maybe_unused]] const auto written = ::write(STDERR_FILENO, whole.data(), whole.size());
          });
      }) {}

std::optional<std::string> QtShell::openerFailureLine(const std::string& file, int status) {
    switch (status) {
        case 0:
            return std::nullopt;
        case 3:
            return "kestrel: no program on this desktop opens \"" + file +
                   "\" (xdg-open found none): install a text editor, or make yours the one for text files with "
                   "`xdg-mime default EDITOR.desktop text/plain` (EDITOR.desktop: its file in /usr/share/applications)";
        default:
            return "kestrel: xdg-open could not open \"" + file + "\" (exit status " + std::to_string(status) +
                   "): the program it chose failed; `xdg-mime query default text/plain` names it, and "
                   "`xdg-mime default EDITOR.desktop text/plain` sets another";
    }
}

std::optional<std::vector<std::string>> QtShell::openerCommand(const std::string& file, const std::string& parameters) {
    const std::string prefix = kOpenInNotepad;
    // A bare prefix is turned down too, so the file argument is never empty. "/C start notepad a
    // b.txt" gives the two arguments "xdg-open" and "a b.txt": the blank in the name does not
    // split it.
    if (file != kProgram || parameters.size() <= prefix.size() || parameters.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    return std::vector<std::string>{kOpener, parameters.substr(prefix.size())};
}

ProcessHandle QtShell::execute(const std::string& file, const std::string& parameters) {
    const auto command = openerCommand(file, parameters);
    // The order matters: an unknown command returns 0 before the empty optional could be read or
    // anything started.
    if (!command || !spawn_(*command)) return 0;
    return kStartedWithoutProcess;
}

}  // namespace kestrel::platform
