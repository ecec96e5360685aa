/*
 * Keeps a press in two forms under one mutex: held_ ends with the release or a move away, while
 * latched_ outlives both until read() or reset() clears it.
 */
#include "platform/common/MenuBarPresses.h"

namespace kestrel::platform {

void MenuBarPresses::reset(int itemCount) {
    std::lock_guard lock(mutex_);
    latched_.assign(static_cast<std::size_t>(itemCount > 0 ? itemCount : 0), false);
    held_ = -1;
    buttonDown_ = false;
}

void MenuBarPresses::press(int position) {
    std::lock_guard lock(mutex_);
    // Set even for a press outside the items, so dragging onto one then presses it.
    buttonDown_ = true;
    held_ = -1;
    if (position >= 0 && static_cast<std::size_t>(position) < latched_.size()) {
        held_ = position;
        latched_[static_cast<std::size_t>(position)] = true;
    }
}

void MenuBarPresses::moveTo(int position) {
    std::lock_guard lock(mutex_);
    // Latching the held item again would show a second highlight after the release.
    if (!buttonDown_ || position == held_) return;
    held_ = -1;
    if (position >= 0 && static_cast<std::size_t>(position) < latched_.size()) {
        held_ = position;
        latched_[static_cast<std::size_t>(position)] = true;
    }
}

void MenuBarPresses::release() {
    std::lock_guard lock(mutex_);
    buttonDown_ = false;
    held_ = -1;
}

bool MenuBarPresses::read(int position) {
    std::lock_guard lock(mutex_);
    if (position < 0 || static_cast<std::size_t>(position) >= latched_.size()) return false;
    const auto index = static_cast<std::size_t>(position);
    // After a quick click on item 1, held_ is -1 but latched_[1] is true: this read gives true,
    // the next false.
    const bool highlighted = held_ == position || latched_[index];
    latched_[index] = false;
    return highlighted;
}

}  // namespace kestrel::platform
