// QtMenus: the menu functions of the Windows program, kept as a small model
// of our own and shown as the window's Qt menu bar.
//
// Menus made by createMenu hold their items (label, identifier); an item is
// inserted before the given place, or at the end when the place is past
// the last item or given by identifier. setMenu shows a menu as the menu
// bar of our window (QtWindow::attachMenuBar); any other window handle
// fails with 0. getMenuItemInfo reports fState 128 (MFS_HILITE) while
// MenuBarPresses counts the item as highlighted: while the mouse button is
// held on it, and on the first query after any press on it. Like the
// Windows function, a query that asks for the type (MIIM_TYPE) copies the
// label into the record's buffer (at most cch - 1 bytes and a NUL) and sets
// cch to the label's length. Unknown menus, places past the last item and
// records larger than the 64-bit form fail with 0 and change nothing.
//
// The menu functions are part of the toolkit here: loadFunctions always
// succeeds, so the critical errors 259 and 260 cannot arise. All calls
// come from the control thread; only the highlight is shared with the GUI
// thread, through MenuBarPresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/common/MenuBarPresses.h"
#include "platform/qt/QtWindow.h"

namespace kestrel::platform {

class QtMenus final : public MenuApi {
public:
    // The record in its form without hbmpItem, at the 64-bit size.
    static constexpr std::uint32_t kRecordSize = 72;
    static constexpr std::uint32_t kStateHighlighted = 128;

    explicit QtMenus(QtWindow& window) : window_(window) {}

    std::uint32_t menuItemRecordSize() const override { return kRecordSize; }
    int loadFunctions() override { return 0; }
    MenuHandle createMenu() override;
    std::int32_t getMenuItemCount(MenuHandle menu) override;
    std::int32_t insertMenuItem(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) override;
    std::int32_t setMenu(WindowHandle window, MenuHandle menu) override;
    std::int32_t getMenuItemInfo(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) override;

    // The highlight as the GUI thread reports it (QtWindow feeds it).
    MenuBarPresses& presses() { return presses_; }

private:
    struct Item {
        std::string label;
        std::uint32_t id = 0;
        std::uint32_t type = 0;
    };
    struct Menu {
        MenuHandle handle = 0;
        std::vector<Item> items;
    };

    Menu* find(MenuHandle handle);
    std::vector<std::string> labelsOf(const Menu& menu) const;

    QtWindow& window_;
    std::vector<Menu> menus_;
    MenuHandle attached_ = 0;
    MenuBarPresses presses_;
};

}  // namespace kestrel::platform
