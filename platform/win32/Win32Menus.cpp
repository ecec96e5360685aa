#include "platform/win32/Win32Menus.h"

#include <windows.h>

#include <cstddef>
#include <cstring>

namespace kestrel::platform {

namespace {

using CreateMenuFn = HMENU(WINAPI*)();
using SetMenuFn = BOOL(WINAPI*)(HWND, HMENU);
using InsertMenuItemFn = BOOL(WINAPI*)(HMENU, UINT, BOOL, LPCMENUITEMINFOA);
using GetMenuItemCountFn = int(WINAPI*)(HMENU);
using GetMenuItemInfoFn = BOOL(WINAPI*)(HMENU, UINT, BOOL, LPMENUITEMINFOA);

// A cast through void (*)() is the one the compiler accepts between
// unrelated function types without a warning.
template <class Fn>
Fn as(void (*address)()) {
    return reinterpret_cast<Fn>(address);
}

HMENU toHmenu(MenuHandle menu) { return reinterpret_cast<HMENU>(menu); }

// Window handles are 32-bit significant, also in a 64-bit process; the
// sign extension matches the system's own.
HWND toHwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(window)); }

// A record that claims more bytes than a MENUITEMINFOA holds would let the
// system read or write past it: such a record is refused.
bool fits(const MenuItemRecord& record) { return record.cbSize <= sizeof(MENUITEMINFOA); }

// Zeroed first, so the members our record does not carry (submenu, check bitmaps, item data) reach
// the system as null. dwTypeData is copied as a pointer: the text stays in the caller's buffer.
MENUITEMINFOA toInfo(const MenuItemRecord& record) {
    MENUITEMINFOA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = record.cbSize;
    info.fMask = record.fMask;
    info.fType = record.fType;
    info.fState = record.fState;
    info.wID = record.wID;
    info.dwTypeData = record.dwTypeData;
    info.cch = record.cch;
    return info;
}

// cbSize is left alone, since it is the caller's choice of form and not a result.
void fromInfo(const MENUITEMINFOA& info, MenuItemRecord& record) {
    record.fMask = info.fMask;
    record.fType = info.fType;
    record.fState = info.fState;
    record.wID = info.wID;
    record.dwTypeData = info.dwTypeData;
    record.cch = info.cch;
}

void (*lookUp(HMODULE library, const char* name))() {
    return reinterpret_cast<void (*)()>(GetProcAddress(library, name));
}

// The record the menu calls are given ends before hbmpItem: 44 bytes as
// defined on 32-bit Windows, 72 in a 64-bit program. A 64-bit system
// refuses 44 there (error 87), so the size must be the build's own.
#if defined(_WIN64)
static_assert(offsetof(MENUITEMINFOA, hbmpItem) == 72, "the 64-bit MENUITEMINFOA without hbmpItem");
#else
static_assert(offsetof(MENUITEMINFOA, hbmpItem) == 44, "the 32-bit MENUITEMINFOA without hbmpItem");
#endif

}  // namespace

std::uint32_t Win32Menus::menuItemRecordSize() const {
    // In a 64-bit build cch ends at byte 68 and padding brings hbmpItem to 72; the full structure
    // is 80.
    return static_cast<std::uint32_t>(offsetof(MENUITEMINFOA, hbmpItem));
}

// Returns 0 on success, 259 when the library does not load and 260 at the first function not
// found. The library is never freed, because the stored addresses point into it.
int Win32Menus::loadFunctions() {
    HMODULE library = LoadLibraryA("user32.dll");
    if (library == nullptr) return 259;
    // Targets and names are paired by index, so both lists must keep the same order: a swapped
    // pair would be called through the wrong signature. The loop's count of 5 must change with
    // them.
    void (**const targets[])() = {&createMenu_, &setMenu_, &insertMenuItem_, &getMenuItemCount_, &getMenuItemInfo_};
    const char* const names[] = {"CreateMenu", "SetMenu", "InsertMenuItemA", "GetMenuItemCount", "GetMenuItemInfoA"};
    for (std::size_t i = 0; i < 5; ++i) {
        *targets[i] = lookUp(library, names[i]);
        if (*targets[i] == nullptr) return 260;
    }
    return 0;
}

MenuHandle Win32Menus::createMenu() {
    if (createMenu_ == nullptr) return 0;
    return reinterpret_cast<MenuHandle>(as<CreateMenuFn>(createMenu_)());
}

std::int32_t Win32Menus::getMenuItemCount(MenuHandle menu) {
    if (getMenuItemCount_ == nullptr) return 0;
    return as<GetMenuItemCountFn>(getMenuItemCount_)(toHmenu(menu));
}

std::int32_t Win32Menus::insertMenuItem(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) {
    if (insertMenuItem_ == nullptr || !fits(record)) return 0;
    const MENUITEMINFOA info = toInfo(record);
    const BOOL result = as<InsertMenuItemFn>(insertMenuItem_)(toHmenu(menu), item, byPosition, &info);
    // The places in the bar have moved.
    if (result && menu == attached_) resetPresses(menu);
    return result;
}

std::int32_t Win32Menus::setMenu(WindowHandle window, MenuHandle menu) {
    if (setMenu_ == nullptr) return 0;
    const BOOL result = as<SetMenuFn>(setMenu_)(toHwnd(window), toHmenu(menu));
    if (result) {
        attached_ = menu;
        resetPresses(menu);
    }
    return result;
}

void Win32Menus::resetPresses(MenuHandle menu) { presses_.reset(getMenuItemCount(menu)); }

std::int32_t Win32Menus::getMenuItemInfo(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) {
    if (getMenuItemInfo_ == nullptr || !fits(record)) return 0;
    MENUITEMINFOA info = toInfo(record);
    const BOOL result = as<GetMenuItemInfoFn>(getMenuItemInfo_)(toHmenu(menu), item, byPosition, &info);
    fromInfo(info, record);
    if (result && (record.fMask & MIIM_STATE) && byPosition != 0 && menu == attached_ && attached_ != 0 &&
        presses_.read(static_cast<int>(item))) {
        record.fState |= MFS_HILITE;
    }
    return result;
}

}  // namespace kestrel::platform
