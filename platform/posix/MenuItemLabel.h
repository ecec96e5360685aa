// MenuItemLabel: what GetMenuItemInfoA does with an item's label when the
// type is asked for (MIIM_TYPE), for the backends that keep a menu model of
// their own (headless/, qt/): the label is copied into the record's buffer,
// at most cch - 1 bytes and a NUL (nothing when there is no buffer or cch
// is 0), and cch becomes the label's length, so that a caller can ask again
// with a buffer large enough.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Platform.h"

namespace kestrel::platform {

inline void copyMenuItemLabel(const std::string& label, MenuItemRecord& record) {
    if (record.dwTypeData != nullptr && record.cch > 0) {
        const std::size_t copied = std::min<std::size_t>(label.size(), record.cch - 1);
        std::memcpy(record.dwTypeData, label.data(), copied);
        record.dwTypeData[copied] = '\0';
    }
    record.cch = static_cast<std::uint32_t>(label.size());
}

}  // namespace kestrel::platform
