// HeadlessMenus: the menu functions as a layer of our own, for tests.
//
// Menus made by createMenu are kept with their items (label read from the
// record's text buffer at insertion, identifier, type and state). A test
// sets the highlight of an item by its position, as a user pointing at it
// would; getMenuItemInfo then reports fState 128 (MFS_HILITE) for it. Like
// the real function, a query that asks for the type (MIIM_TYPE) copies the
// label into the record's buffer, at most cch - 1 bytes and a NUL, and sets
// cch to the label's length. loadFunctions returns what the test set (0,
// 259 or 260). The record size is that of the 64-bit build.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"

namespace kestrel::platform {

class HeadlessMenus final : public MenuApi {
public:
    static constexpr std::uint32_t kRecordSize = 72;
    static constexpr std::uint32_t kStateHighlighted = 128;

    struct Item {
        std::string label;
        std::uint32_t id = 0;
        std::uint32_t type = 0;
        std::uint32_t state = 0;
    };
    struct Menu {
        MenuHandle handle = 0;
        std::vector<Item> items;
    };
    struct Query {
        MenuHandle menu = 0;
        std::uint32_t item = 0;
        std::int32_t byPosition = 0;
    };

    std::uint32_t menuItemRecordSize() const override { return kRecordSize; }
    int loadFunctions() override;
    MenuHandle createMenu() override;
    std::int32_t getMenuItemCount(MenuHandle menu) override;
    std::int32_t insertMenuItem(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) override;
    std::int32_t setMenu(WindowHandle window, MenuHandle menu) override;
    std::int32_t getMenuItemInfo(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) override;

    // Test controls.
    void setLoadResult(int result) { loadResult_ = result; }
    void setHighlighted(std::uint32_t position, bool on) { highlighted_[position] = on; }

    // What happened.
    int loadCalls() const { return loadCalls_; }
    const std::vector<Menu>& menus() const { return menus_; }
    const Menu* menu(MenuHandle handle) const;
    // setMenu calls in order: (window, menu).
    const std::vector<std::pair<WindowHandle, MenuHandle>>& attached() const { return attached_; }
    const std::vector<Query>& queries() const { return queries_; }
    void forgetQueries() { queries_.clear(); }
    // Every record passed to insertMenuItem, as it was passed.
    const std::vector<MenuItemRecord>& insertedRecords() const { return inserted_; }

private:
    Menu* find(MenuHandle handle);

    int loadResult_ = 0;
    int loadCalls_ = 0;
    std::vector<Menu> menus_;
    std::map<std::uint32_t, bool> highlighted_;
    std::vector<std::pair<WindowHandle, MenuHandle>> attached_;
    std::vector<Query> queries_;
    std::vector<MenuItemRecord> inserted_;
};

}  // namespace kestrel::platform
