// MenuCommands: the window's menu bar with its two items, "Edit setup file"
// and "Help", and the commands they start.
//
// The bar is built once at start-up through the menu functions of the
// platform, looked up by name (loadMenuFunctions) and attached to the window
// found by its title (createMenuBar). The program never handles the menu's
// command notifications, which go to the window thread; instead every pass
// of the main loop polls both items' highlight state (pollMenuCommands), and
// an item fires when its highlight turns on between two polls: its file is
// opened in Notepad through "CMD /C start notepad <file>", and the control
// thread waits until the command processor has ended (Notepad runs on by
// itself and is never tracked).
//
// Results of the menu functions are stored and never tested: with no window
// the bar simply never appears and nothing fires. runCommand does nothing
// while an error is pending and never raises one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "input/SetupFile.h"
#include "platform/Platform.h"

namespace kestrel {

inline constexpr const char* kHelpFileName = "Kestrel Help.txt";
inline constexpr const char* kCommandPrefix = "CMD /C start notepad ";

// One item of the menu bar and its highlight as seen by the last two polls.
struct MenuCommand {
    std::string label;
    std::string fileName;
    std::int32_t position = 0;           // place in the bar and item identifier
    std::int32_t previousHighlight = 0;  // highlight seen at the poll before
    std::int32_t highlight = 0;          // 128 when highlighted at this poll, else 0
};

class MenuCommands {
public:
    static constexpr std::size_t kMenuTextSize = 1000;
    static constexpr std::uint32_t kItemMask = 19;      // state, id and type
    static constexpr std::uint32_t kHighlighted = 128;  // the item's highlight bit in fState
    static constexpr std::uint32_t kTextLength = 4;

    MenuCommands(ErrorState& errors, platform::MenuApi& menus, platform::Shell& shell);

    // Start-up, before anything is drawn: a missing menu library or function
    // shows its critical box and ends the process.
    void loadMenuFunctions(platform::Dialogs& dialogs, platform::Process& process);
    // Statements 69 to 106.
    void createMenuBar(StepRunner& steps, platform::WindowHandle window);
    // Statements 121 to 134, once per pass.
    void pollMenuCommands(StepRunner& steps);
    // Runs a command line through the shell and waits for the process it
    // started; tries the whole line, then program and parameters, then the
    // command processor.
    void runCommand(const std::string& commandLine);

    // Read access for tests and tools.
    const std::array<MenuCommand, 2>& commands() const { return commands_; }
    const platform::MenuItemRecord& itemRecord() const { return itemRecord_; }
    const std::array<char, kMenuTextSize>& menuText() const { return menuText_; }
    platform::MenuHandle menuHandle() const { return menu_; }

private:
    void assignMenuText(const std::string& label);
    void insertItem(StepRunner& steps, MenuCommand& command, const std::array<std::uint32_t, 11>& statements);
    void pollItem(StepRunner& steps, MenuCommand& command, const std::array<std::uint32_t, 5>& statements);

    ErrorState& errors_;
    platform::MenuApi& menus_;
    platform::Shell& shell_;

    std::array<MenuCommand, 2> commands_{{
        {"Edit setup file", kSetupFileName, 0, 0, 0},
        {"Help", kHelpFileName, 1, 0, 0},
    }};
    platform::MenuHandle menu_ = 0;
    std::int32_t itemCount_ = 0;
    platform::MenuItemRecord templateRecord_{};
    // The one record used for both insertions and every poll.
    platform::MenuItemRecord itemRecord_{};
    std::array<char, kMenuTextSize> menuText_{};
    // Stored, never looked at: a failing menu function changes nothing.
    std::int32_t insertResult_ = 0;
    std::int32_t setMenuResult_ = 0;
    std::int32_t queryResult_ = 0;
};

}  // namespace kestrel
