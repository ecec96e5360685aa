// MenuBarPresses: which item of the menu bar the mouse button holds, as the
// control thread's polls see it.
//
// The program does not act on menu commands: it polls each item's
// highlight about ten times a second and fires on the poll where the
// highlight turns on. On Windows an item is highlighted while the mouse
// button is held on it; a quick click can fall between two polls and be
// missed. Here an item reads as highlighted while the button is held on it
// and, in addition, on the first read after any press on it (the press is
// latched until that read), so a click shorter than a poll period is still
// seen exactly once, and a press held across many polls is one highlight.
// Dragging with the button held onto another item presses that one.
//
// The GUI thread reports the mouse (press, moveTo, release); the control
// thread reads. Positions are the items' places in the bar, from 0; -1 is
// no item.
#pragma once

#include <mutex>
#include <vector>

namespace kestrel::platform {

class MenuBarPresses {
public:
    // The bar's items change (a new bar, an item added): forget everything.
    void reset(int itemCount);

    // GUI thread.
    void press(int position);
    void moveTo(int position);
    void release();

    // Control thread: whether the item counts as highlighted now; clears
    // its latch.
    bool read(int position);

private:
    std::mutex mutex_;
    std::vector<bool> latched_;
    int held_ = -1;
    bool buttonDown_ = false;
};

}  // namespace kestrel::platform
