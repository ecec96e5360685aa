/*
 * Keeps menus as item lists in memory and finds them by handle. Attaching a menu, or inserting
 * into the one on show, hands its labels to the window; item queries answer from the lists, with
 * the highlight read from the press state that the GUI thread updates. An item's index in its list
 * is also its index in the bar, so both must keep the same order.
 */
#include "platform/qt/QtMenus.h"

#include <algorithm>
#include <cstring>

#include "platform/posix/MenuItemLabel.h"

namespace kestrel::platform {

namespace {

constexpr std::uint32_t kMaskState = 0x01;  // MIIM_STATE
constexpr std::uint32_t kMaskId = 0x02;     // MIIM_ID
constexpr std::uint32_t kMaskType = 0x10;   // MIIM_TYPE

// Handles start here so that no menu is 0 and none looks like a small number.
constexpr MenuHandle kFirstHandle = 0x4D00;

// A size of 0 counts as an unfilled record and fails like one above 72, before any other field is
// read.
bool fits(const MenuItemRecord& record) { return record.cbSize != 0 && record.cbSize <= QtMenus::kRecordSize; }

}  // namespace

MenuHandle QtMenus::createMenu() {
    // Menus are never removed, so the count gives a fresh handle: 0x4D00 for the first, 0x4D01 for
    // the second.
    const MenuHandle handle = kFirstHandle + static_cast<MenuHandle>(menus_.size());
    menus_.push_back(Menu{handle, {}});
    return handle;
}

// The pointer holds only until the next createMenu, whose push_back may move the menus.
QtMenus::Menu* QtMenus::find(MenuHandle handle) {
    for (Menu& menu : menus_) {
        if (menu.handle == handle) return &menu;
    }
    return nullptr;
}

std::vector<std::string> QtMenus::labelsOf(const Menu& menu) const {
    std::vector<std::string> labels;
    for (const Item& item : menu.items) labels.push_back(item.label);
    return labels;
}

std::int32_t QtMenus::getMenuItemCount(MenuHandle menu) {
    const Menu* found = find(menu);
    return found == nullptr ? -1 : static_cast<std::int32_t>(found->items.size());
}

std::int32_t QtMenus::insertMenuItem(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) {
    Menu* found = find(menu);
    if (found == nullptr || !fits(record)) return 0;
    Item inserted;
    if (record.fMask & kMaskType) {
        inserted.type = record.fType;
        if (record.dwTypeData != nullptr) inserted.label = record.dwTypeData;
    }
    if (record.fMask & kMaskId) inserted.id = record.wID;
    // With three items, position 1 puts the new one second, and position 7 is cut to 3, the end,
    // which keeps the iterator in range.
    const std::size_t place = byPosition != 0 ? std::min<std::size_t>(item, found->items.size()) : found->items.size();
    found->items.insert(found->items.begin() + static_cast<std::ptrdiff_t>(place), inserted);
    // A menu already on show gets the new item on screen too.
    if (attached_ == menu) window_.attachMenuBar(QtWindow::kHandle, labelsOf(*found), presses_);
    return 1;
}

std::int32_t QtMenus::setMenu(WindowHandle window, MenuHandle menu) {
    const Menu* found = find(menu);
    if (found == nullptr) return 0;
    if (!window_.attachMenuBar(window, labelsOf(*found), presses_)) return 0;
    // Set only once the window has taken the bar, so a failed call leaves the earlier menu as the
    // attached one.
    attached_ = menu;
    return 1;
}

std::int32_t QtMenus::getMenuItemInfo(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) {
    const Menu* found = find(menu);
    if (found == nullptr || !fits(record)) return 0;
    // Starting at the size makes an identifier that is not found fail the same range check as a
    // position too great. Of duplicate identifiers the first wins.
    std::size_t index = found->items.size();
    if (byPosition != 0) {
        index = item;
    } else {
        for (std::size_t i = 0; i < found->items.size(); ++i) {
            if (found->items[i].id == item) {
                index = i;
                break;
            }
        }
    }
    if (index >= found->items.size()) return 0;
    const Item& entry = found->items[index];

    if (record.fMask & kMaskState) {
        // The presses count by the bar's items, so they are read only for the attached menu.
        const bool highlighted = attached_ == menu && presses_.read(static_cast<int>(index));
        record.fState = highlighted ? kStateHighlighted : 0;
    }
    if (record.fMask & kMaskId) record.wID = entry.id;
    if (record.fMask & kMaskType) {
        record.fType = entry.type;
        copyMenuItemLabel(entry.label, record);
    }
    return 1;
}

}  // namespace kestrel::platform
