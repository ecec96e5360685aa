/*
 * Turns key presses and releases into a highlight on the bar: highlighted_ is -1 while the window
 * has the keyboard, and enter, move and leave pass their changes on to presses_.
 */
#include "platform/common/MenuBarKeys.h"

namespace kestrel::platform {

void MenuBarKeys::reset(int itemCount) {
    itemCount_ = itemCount > 0 ? itemCount : 0;
    highlighted_ = -1;
    altAlone_ = false;
}

bool MenuBarKeys::keyPressed(Key key) {
    if (key == Key::Alt) {
        altAlone_ = true;
        return highlighted_ >= 0;
    }
    altAlone_ = false;
    if (highlighted_ < 0) {
        if (key != Key::F10) return false;
        // With an empty bar enter() changes nothing, yet F10 is still taken.
        enter();
        return true;
    }
    switch (key) {
        case Key::F10:
        case Key::Escape:
        case Key::Choose:
            leave();
            break;
        case Key::Left:
            move(-1);
            break;
        case Key::Right:
            move(+1);
            break;
        case Key::Alt:
        case Key::Other:
            break;
    }
    return true;
}

void MenuBarKeys::keyReleased(Key key) {
    if (key != Key::Alt || !altAlone_) return;
    altAlone_ = false;
    if (highlighted_ < 0) {
        enter();
    } else {
        leave();
    }
}

void MenuBarKeys::leave() {
    // Cleared even with no highlight, so Alt, a click, then Alt's release does not enter the bar.
    altAlone_ = false;
    if (highlighted_ < 0) return;
    highlighted_ = -1;
    presses_.release();
}

void MenuBarKeys::enter() {
    if (itemCount_ == 0) return;
    highlighted_ = 0;
    presses_.press(0);
}

void MenuBarKeys::move(int step) {
    // Adding itemCount_ keeps Left from going negative: from 0 of 3, (0 - 1 + 3) % 3 = 2.
    highlighted_ = (highlighted_ + step + itemCount_) % itemCount_;
    presses_.moveTo(highlighted_);
}

}  // namespace kestrel::platform
