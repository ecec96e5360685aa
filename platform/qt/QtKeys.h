// QtKeys: what a key press in the window means to the program, the same as
// in the Windows program.
//
// - Pause holds the loop; Ctrl+Break (Ctrl+Pause, which X and Wayland
//   deliver as the Break key) ends the program. Neither is queued.
// - A key with a character is queued as that character (Latin-1; a
//   character beyond it as '?', as a Windows program with a code page
//   receives it) with its PC scan code; control keys give their control
//   characters (Escape 27, Enter 13, Backspace 8, Tab 9, Ctrl+A 1, ...).
// - A key without a character on Windows (function keys, arrows, Home,
//   End, Page Up/Down, Insert, Delete, the keypad's 5 without Num Lock) is
//   queued as character 0 with its PC scan code (F1 59, Up 72, ...), so
//   the key text is 0 followed by the scan code.
// - F10 is the menu bar's key (MenuBarKeys), as on Windows, and never
//   queued; so are Alt pressed alone and the keys the bar takes while it
//   has the keyboard (menuBarKey names them for MenuBarKeys).
// - Modifier and lock keys alone, keys held with Alt (system keys on
//   Windows, window-manager keys here) and keys with neither a character
//   nor a known scan code are not queued.
//
// Scan codes of keys with a character come from the hardware key code,
// whose evdev numbering equals the PC scan codes of the main block and the
// keypad; the keys without a character have a fixed table.
#pragma once

#include <QString>
#include <Qt>

#include <cstdint>
#include <vector>

#include "platform/common/MenuBarKeys.h"

class QKeyEvent;

namespace kestrel::platform {

struct KeyEntry {
    std::uint8_t charCode = 0;
    std::uint8_t scanCode = 0;
    bool operator==(const KeyEntry&) const = default;
};

struct KeyAction {
    enum class Kind { Ignore, Queue, Pause, Exit, MenuBar };
    Kind kind = Kind::Ignore;
    std::vector<KeyEntry> keys;  // Queue: the entries, in order
};

// nativeVirtualKey is the key symbol (X keysym), nativeScanCode the
// hardware key code (evdev code + 8), as Qt reports them on X11 and Wayland.
KeyAction translateKey(int key, Qt::KeyboardModifiers modifiers, const QString& text, std::uint32_t nativeVirtualKey,
                       std::uint32_t nativeScanCode);
KeyAction translateKey(const QKeyEvent& event);

// What a key (Qt's key code) is to the menu bar.
MenuBarKeys::Key menuBarKey(int key);

}  // namespace kestrel::platform
