// Win32Menus: the five menu functions of user32.dll, looked up by name at
// start-up and called through those addresses.
//
// Our own MenuItemRecord is copied into a MENUITEMINFOA for each call (and
// back after a query); cbSize comes from the record, so the caller chooses
// the form. The record size offered to callers is the form without the
// trailing hbmpItem at this build's size (44 bytes in a 32-bit build, 72
// in a 64-bit one; a 64-bit system refuses the 32-bit 44). Before
// loadFunctions has succeeded every call fails with 0.
//
// The highlight an item's state reports is the system's (MFS_HILITE while
// the mouse button is held on it) and, in addition, a press that the
// window thread latched in MenuBarPresses since the last query of that
// place in the window's menu bar: a click that falls between two polls is
// still seen, once. The latch is kept by place, so only queries by
// position read it (the ones the program makes).
#pragma once

#include "platform/Platform.h"
#include "platform/common/MenuBarPresses.h"

namespace kestrel::platform {

class Win32Menus : public MenuApi {
public:
    explicit Win32Menus(MenuBarPresses& presses) : presses_(presses) {}

    std::uint32_t menuItemRecordSize() const override;
    int loadFunctions() override;
    MenuHandle createMenu() override;
    std::int32_t getMenuItemCount(MenuHandle menu) override;
    std::int32_t insertMenuItem(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) override;
    std::int32_t setMenu(WindowHandle window, MenuHandle menu) override;
    std::int32_t getMenuItemInfo(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) override;

private:
    void resetPresses(MenuHandle menu);

    MenuBarPresses& presses_;
    MenuHandle attached_ = 0;  // the menu last attached as a window's bar
    // Untyped addresses; the .cpp casts them to the functions' own types.
    using Address = void (*)();
    Address createMenu_ = nullptr;
    Address setMenu_ = nullptr;
    Address insertMenuItem_ = nullptr;
    Address getMenuItemCount_ = nullptr;
    Address getMenuItemInfo_ = nullptr;
};

}  // namespace kestrel::platform
