// Win32Menus: the five menu functions of user32.dll, looked up by name at
// start-up and called through those addresses.
//
// Our own MenuItemRecord is copied into a MENUITEMINFOA for each call (and
// back after a query); cbSize comes from the record, so the caller chooses
// the form. The record size offered to callers is the form without the
// trailing hbmpItem at this build's size (72 bytes in a 64-bit build; a
// 64-bit system refuses the 32-bit 44). Before loadFunctions has succeeded
// every call fails with 0.
#pragma once

#include "platform/Platform.h"

namespace kestrel::platform {

class Win32Menus : public MenuApi {
public:
    std::uint32_t menuItemRecordSize() const override;
    int loadFunctions() override;
    MenuHandle createMenu() override;
    std::int32_t getMenuItemCount(MenuHandle menu) override;
    std::int32_t insertMenuItem(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) override;
    std::int32_t setMenu(WindowHandle window, MenuHandle menu) override;
    std::int32_t getMenuItemInfo(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) override;

private:
    // Untyped addresses; the .cpp casts them to the functions' own types.
    using Address = void (*)();
    Address createMenu_ = nullptr;
    Address setMenu_ = nullptr;
    Address insertMenuItem_ = nullptr;
    Address getMenuItemCount_ = nullptr;
    Address getMenuItemInfo_ = nullptr;
};

}  // namespace kestrel::platform
