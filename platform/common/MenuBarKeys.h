// MenuBarKeys: the menu bar from the keyboard, as Windows offers it, for a
// desktop backend whose toolkit does not (Qt on Linux; the Windows program
// has the system's own).
//
// F10, or Alt pressed and released with no other key between, gives the bar
// the keyboard with its first item highlighted. Left and Right move the
// highlight along the bar, round at its ends. F10 or a lone Alt again,
// Escape, and Enter or Space (which choose the item on Windows, ending the
// menu mode) take the keyboard back; so do a mouse press and the window
// losing the focus (leave). While the bar has the keyboard every key press
// is the bar's, as in the system's menu mode: none reaches the key queue, so
// the Escape that leaves the bar does not start the end of the program, and
// keys the bar does not know are ignored. F10 never reaches the key queue
// (on Windows it is the menu bar's key, with a bar or without).
//
// The highlight goes to MenuBarPresses as if the mouse button held the
// item: the polls see each item once per highlight, as with the mouse, so
// F10 opens the setup file and Right then the help.
//
// One thread (the window's) calls everything but the presses' read.
#pragma once

#include "platform/common/MenuBarPresses.h"

namespace kestrel::platform {

class MenuBarKeys {
public:
    enum class Key {
        F10,
        Alt,
        Left,
        Right,
        Escape,
        Choose,  // Enter, Return, Space
        Other,
    };

    explicit MenuBarKeys(MenuBarPresses& presses) : presses_(presses) {}

    // A new bar of `itemCount` items: the keyboard is the window's again.
    void reset(int itemCount);

    // A key press in the window: true when the bar takes it, and then the
    // key goes nowhere else.
    bool keyPressed(Key key);
    // A key release: a lone Alt's gives or takes the keyboard.
    void keyReleased(Key key);
    // The mouse was pressed, or the window lost the focus.
    void leave();

    // The highlighted item while the bar has the keyboard, else -1.
    int highlighted() const { return highlighted_; }

private:
    void enter();
    void move(int step);

    MenuBarPresses& presses_;
    int itemCount_ = 0;
    int highlighted_ = -1;
    bool altAlone_ = false;
};

}  // namespace kestrel::platform
