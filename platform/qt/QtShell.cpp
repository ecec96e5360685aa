/*
 * Translates the one recognised command line into an argument vector and hands it to a replaceable
 * spawn function; a command that is not recognised never reaches that function.
 */
#include "platform/qt/QtShell.h"

#include "platform/posix/DetachedSpawn.h"

namespace kestrel::platform {

namespace {
constexpr const char* kProgram = "CMD";
constexpr const char* kOpenInNotepad = "/C start notepad ";
constexpr const char* kOpener = "xdg-open";
}  // namespace

QtShell::QtShell() : spawn_(spawnDetached) {}

std::optional<std::vector<std::string>> QtShell::openerCommand(const std::string& file, const std::string& parameters) {
    const std::string prefix = kOpenInNotepad;
    // The size test also refuses the bare prefix with no file name after it. The comparison is
    // exact, so "cmd" in small letters is refused too.
    if (file != kProgram || parameters.size() <= prefix.size() || parameters.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    return std::vector<std::string>{kOpener, parameters.substr(prefix.size())};
}

ProcessHandle QtShell::execute(const std::string& file, const std::string& parameters) {
    const auto command = openerCommand(file, parameters);
    if (!command || !spawn_(*command)) return 0;
    return kStartedWithoutProcess;
}

}  // namespace kestrel::platform
