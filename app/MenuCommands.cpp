#include "app/MenuCommands.h"

#include <algorithm>
#include <cstring>

#include "app/CriticalError.h"

namespace kestrel {

namespace {

// "By position": the item argument of the menu functions is a place in the bar.
constexpr std::int32_t kByPosition = 1;

}  // namespace

MenuCommands::MenuCommands(ErrorState& errors, platform::MenuApi& menus, platform::Shell& shell)
    : errors_(errors), menus_(menus), shell_(shell) {}

void MenuCommands::loadMenuFunctions(platform::Dialogs& dialogs, platform::Process& process) {
    const int failure = menus_.loadFunctions();
    if (failure != 0) raiseCriticalError(failure, dialogs, process);
}

void MenuCommands::createMenuBar(StepRunner& steps, platform::WindowHandle window) {
    steps.step(69, [&] { menu_ = menus_.createMenu(); });
    // The record in the form without the trailing bitmap handle, at this
    // build's own size: a 64-bit system refuses the 32-bit size.
    steps.step(69, [&] { templateRecord_.cbSize = menus_.menuItemRecordSize(); });
    insertItem(steps, commands_[0], {79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89});
    insertItem(steps, commands_[1], {92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102});
    steps.step(106, [&] { setMenuResult_ = menus_.setMenu(window, menu_); });
}

void MenuCommands::insertItem(StepRunner& steps, MenuCommand& command,
                              const std::array<std::uint32_t, 11>& statements) {
    steps.step(statements[0], [&] { itemRecord_ = templateRecord_; });
    steps.step(statements[1], [&] { itemCount_ = menus_.getMenuItemCount(menu_); });
    steps.step(statements[2], [&] { itemRecord_.fMask = kItemMask; });
    steps.step(statements[3], [&] { itemRecord_.fType = 0; });
    steps.step(statements[4], [&] { itemRecord_.fState = 0; });
    steps.step(statements[5], [&] { itemRecord_.wID = static_cast<std::uint32_t>(itemCount_); });
    steps.step(statements[6], [&] { assignMenuText(command.label); });
    steps.step(statements[7], [&] { itemRecord_.dwTypeData = menuText_.data(); });
    steps.step(statements[8], [&] { itemRecord_.cch = kTextLength; });
    steps.step(statements[9], [&] { command.position = static_cast<std::int32_t>(itemRecord_.wID); });
    steps.step(statements[10], [&] {
        insertResult_ = menus_.insertMenuItem(menu_, static_cast<std::uint32_t>(itemCount_), kByPosition, itemRecord_);
    });
}

// A fixed text of 1000 bytes: the label, a NUL, blanks to the end. The label
// is cut so that the NUL always fits and the buffer reads as a C string.
void MenuCommands::assignMenuText(const std::string& label) {
    const std::size_t length = std::min(label.size(), kMenuTextSize - 1);
    std::memcpy(menuText_.data(), label.data(), length);
    menuText_[length] = '\0';
    std::fill(menuText_.begin() + static_cast<std::ptrdiff_t>(length) + 1, menuText_.end(), ' ');
}

void MenuCommands::pollMenuCommands(StepRunner& steps) {
    pollItem(steps, commands_[0], {121, 122, 123, 124, 125});
    pollItem(steps, commands_[1], {130, 131, 132, 133, 134});
}

void MenuCommands::pollItem(StepRunner& steps, MenuCommand& command, const std::array<std::uint32_t, 5>& statements) {
    steps.step(statements[0], [&] { command.previousHighlight = command.highlight; });
    steps.step(statements[1], [&] {
        queryResult_ = menus_.getMenuItemInfo(menu_, static_cast<std::uint32_t>(command.position), kByPosition, itemRecord_);
    });
    steps.step(statements[2], [&] { command.highlight = static_cast<std::int32_t>(itemRecord_.fState & kHighlighted); });
    bool turnedOn = false;
    steps.step(statements[3], [&] { turnedOn = command.previousHighlight == 0 && command.highlight != 0; });
    if (turnedOn) {
        steps.step(statements[4], [&] { runCommand(kCommandPrefix + command.fileName); });
    }
}

void MenuCommands::runCommand(const std::string& commandLine) {
    if (errors_.isPending()) return;

    // 1. The whole line as the file to start.
    platform::ProcessHandle process = shell_.execute(commandLine, "");

    if (process == 0) {
        // Program and parameters split at the first blank outside double quotes.
        bool quoted = false;
        std::size_t split = std::string::npos;
        for (std::size_t i = 0; i < commandLine.size(); ++i) {
            if (commandLine[i] == '"') quoted = !quoted;
            if (commandLine[i] == ' ' && !quoted) {
                split = i;
                break;
            }
        }
        std::string program = commandLine;
        std::string parameters;
        if (split != std::string::npos) {
            program = commandLine.substr(0, split);
            parameters = commandLine.substr(split + 1);
        }
        // 2. The program with its parameters, when there are any.
        if (!parameters.empty()) process = shell_.execute(program, parameters);
        // 3. The command processor running the line.
        if (process == 0) process = shell_.execute("cmd", " /c " + program + " " + parameters);
    }

    // Nothing started: no error, the user sees whatever the shell showed.
    if (process == 0) return;
    shell_.waitForProcess(process);
    shell_.closeProcessHandle(process);
}

}  // namespace kestrel
