/*
 * Keeps menus and their items in memory and answers the menu calls from them. createMenu issues
 * the handle that the other calls resolve through find, and insertMenuItem fills the items that
 * getMenuItemInfo reads back. Inserts, attachments and queries are logged before their arguments
 * are checked, so failed calls show up in the records too.
 */
#include "platform/headless/HeadlessMenus.h"

#include <algorithm>

#include "platform/posix/MenuItemLabel.h"

namespace kestrel::platform {

namespace {
constexpr std::uint32_t kMaskState = 0x1;  // MIIM_STATE
constexpr std::uint32_t kMaskId = 0x2;     // MIIM_ID
constexpr std::uint32_t kMaskType = 0x10;  // MIIM_TYPE
constexpr MenuHandle kFirstHandle = 0x1000;
}  // namespace

int HeadlessMenus::loadFunctions() {
    ++loadCalls_;
    return loadResult_;
}

MenuHandle HeadlessMenus::createMenu() {
    // Menus are never removed, so the count gives a fresh handle each time: 0x1000, then 0x1001,
    // and never 0.
    const MenuHandle handle = kFirstHandle + static_cast<MenuHandle>(menus_.size());
    menus_.push_back(Menu{handle, {}});
    return handle;
}

// The pointer goes into menus_, so a later createMenu can leave it dangling: look the menu up
// again rather than keep it.
HeadlessMenus::Menu* HeadlessMenus::find(MenuHandle handle) {
    for (auto& menu : menus_) {
        if (menu.handle == handle) return &menu;
    }
    return nullptr;
}

const HeadlessMenus::Menu* HeadlessMenus::menu(MenuHandle handle) const {
    return const_cast<HeadlessMenus*>(this)->find(handle);
}

std::int32_t HeadlessMenus::getMenuItemCount(MenuHandle menu) {
    const Menu* found = find(menu);
    return found != nullptr ? static_cast<std::int32_t>(found->items.size()) : -1;
}

std::int32_t HeadlessMenus::insertMenuItem(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) {
    inserted_.push_back(record);
    Menu* found = find(menu);
    if (found == nullptr || record.cbSize == 0) return 0;
    Item entry;
    // Copies the text, so the item does not depend on the caller's buffer after this call.
    if ((record.fMask & kMaskType) != 0 && record.dwTypeData != nullptr) entry.label = record.dwTypeData;
    if ((record.fMask & kMaskId) != 0) entry.id = record.wID;
    if ((record.fMask & kMaskType) != 0) entry.type = record.fType;
    if ((record.fMask & kMaskState) != 0) entry.state = record.fState;
    std::size_t place = found->items.size();
    // By position, an index past the end appends: item 9 in a menu of 3 gives place 3. By
    // identifier, the new item goes before the last match, or at the end when there is none.
    if (byPosition != 0) {
        place = std::min<std::size_t>(item, found->items.size());
    } else {
        for (std::size_t i = 0; i < found->items.size(); ++i) {
            if (found->items[i].id == item) place = i;
        }
    }
    found->items.insert(found->items.begin() + static_cast<std::ptrdiff_t>(place), entry);
    return 1;
}

std::int32_t HeadlessMenus::setMenu(WindowHandle window, MenuHandle menu) {
    attached_.emplace_back(window, menu);
    return window != 0 && find(menu) != nullptr ? 1 : 0;
}

std::int32_t HeadlessMenus::getMenuItemInfo(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) {
    queries_.push_back(Query{menu, item, byPosition});
    Menu* found = find(menu);
    if (found == nullptr) return 0;
    std::size_t place = found->items.size();
    if (byPosition != 0) {
        place = item;
    } else {
        for (std::size_t i = 0; i < found->items.size(); ++i) {
            if (found->items[i].id == item) place = i;
        }
    }
    // Catches a position past the end as well as an identifier without a match, which leaves place
    // at the size.
    if (place >= found->items.size()) return 0;
    const Item& entry = found->items[place];
    if ((record.fMask & kMaskState) != 0) {
        // Highlights are keyed by position alone, whichever menu is asked. The stored bit is
        // cleared first, so a stored state of 0x88 reads as 0x08 unless the position is
        // highlighted.
        const auto lit = highlighted_.find(static_cast<std::uint32_t>(place));
        const bool on = lit != highlighted_.end() && lit->second;
        record.fState = (entry.state & ~kStateHighlighted) | (on ? kStateHighlighted : 0u);
    }
    if ((record.fMask & kMaskId) != 0) record.wID = entry.id;
    if ((record.fMask & kMaskType) != 0) {
        record.fType = entry.type;
        copyMenuItemLabel(entry.label, record);
    }
    return 1;
}

}  // namespace kestrel::platform
