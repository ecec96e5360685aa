/*
 * Turns a key press into a KeyAction: exit, pause, menu bar, or entries to queue, each a character
 * with a PC scan code. translateKey tests its cases in a fixed order and the first match returns,
 * so special keys never reach the step that queues their text. A press that fits no case returns
 * the action with its kind as constructed. menuBarKey is a separate mapping for the menu bar's own
 * keys.
 */
#include "platform/qt/QtKeys.h"

#include <QKeyEvent>

namespace kestrel::platform {

namespace {

// The key symbol of Ctrl+Pause: Qt has no key code of its own for it.
constexpr std::uint32_t kBreakKeySymbol = 0xFF6B;
// Hardware key codes are evdev codes plus 8.
constexpr std::uint32_t kKeyCodeOffset = 8;
// The highest PC scan code shared with the evdev numbering (F12).
constexpr std::uint32_t kLastSharedScanCode = 0x58;

bool isModifierOrLock(int key) {
    switch (key) {
        case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Meta: case Qt::Key_Alt:
        case Qt::Key_AltGr: case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_ScrollLock:
        case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
        case Qt::Key_Menu: case Qt::Key_Mode_switch:
            return true;
        default:
            return false;
    }
}

// Keys that have no character on Windows, with their PC scan codes.
int scanCodeWithoutCharacter(int key) {
    // The result depends on the key alone, so Home gives 0x47 from the keypad as well, and Ctrl+F1
    // the same as F1. F10 is absent because translateKey has dealt with it earlier; -1 means the
    // key is not in this table.
    switch (key) {
        case Qt::Key_F1: return 0x3B;
        case Qt::Key_F2: return 0x3C;
        case Qt::Key_F3: return 0x3D;
        case Qt::Key_F4: return 0x3E;
        case Qt::Key_F5: return 0x3F;
        case Qt::Key_F6: return 0x40;
        case Qt::Key_F7: return 0x41;
        case Qt::Key_F8: return 0x42;
        case Qt::Key_F9: return 0x43;
        case Qt::Key_F11: return 0x57;
        case Qt::Key_F12: return 0x58;
        case Qt::Key_Home: return 0x47;
        case Qt::Key_Up: return 0x48;
        case Qt::Key_PageUp: return 0x49;
        case Qt::Key_Left: return 0x4B;
        case Qt::Key_Clear: return 0x4C;
        case Qt::Key_Right: return 0x4D;
        case Qt::Key_End: return 0x4F;
        case Qt::Key_Down: return 0x50;
        case Qt::Key_PageDown: return 0x51;
        case Qt::Key_Insert: return 0x52;
        case Qt::Key_Delete: return 0x53;
        default: return -1;
    }
}

// Control keys whose character X and Wayland do not always spell out
// (Shift+Tab, the keypad's Enter), with the character and scan code
// Windows gives them.
bool controlKey(int key, KeyEntry& entry) {
    switch (key) {
        case Qt::Key_Escape: entry = {27, 0x01}; return true;
        case Qt::Key_Backspace: entry = {8, 0x0E}; return true;
        case Qt::Key_Tab: case Qt::Key_Backtab: entry = {9, 0x0F}; return true;
        case Qt::Key_Return: case Qt::Key_Enter: entry = {13, 0x1C}; return true;
        default: return false;
    }
}

// Code 38 becomes 30 (0x1E), and 96 becomes 88 (0x58), the last one passed on; 97 gives 0, no
// known scan code. The first test also keeps the unsigned subtraction from wrapping.
std::uint8_t scanCodeOf(std::uint32_t nativeScanCode) {
    if (nativeScanCode <= kKeyCodeOffset) return 0;
    const std::uint32_t code = nativeScanCode - kKeyCodeOffset;
    return code <= kLastSharedScanCode ? static_cast<std::uint8_t>(code) : 0;
}

}  // namespace

KeyAction translateKey(int key, Qt::KeyboardModifiers modifiers, const QString& text, std::uint32_t nativeVirtualKey,
                       std::uint32_t nativeScanCode) {
    KeyAction action;
    // Must come before the plain Pause test, which would otherwise take Ctrl+Pause when Qt reports
    // it as Key_Pause.
    if (nativeVirtualKey == kBreakKeySymbol || (key == Qt::Key_Pause && (modifiers & Qt::ControlModifier))) {
        action.kind = KeyAction::Kind::Exit;
        return action;
    }
    if (key == Qt::Key_Pause) {
        action.kind = KeyAction::Kind::Pause;
        return action;
    }
    if (key == Qt::Key_F10) {
        // The keypad flag is ignored, but F10 with Shift, Ctrl or Alt does nothing: it returns
        // here and is not queued either.
        if ((modifiers & ~Qt::KeypadModifier) == Qt::NoModifier) action.kind = KeyAction::Kind::MenuBar;
        return action;
    }
    // Comes after Pause and F10, so Alt+Pause still pauses, while other Alt combinations queue
    // nothing.
    if (isModifierOrLock(key) || (modifiers & Qt::AltModifier)) return action;

    if (const int scan = scanCodeWithoutCharacter(key); scan >= 0) {
        action.kind = KeyAction::Kind::Queue;
        // Character 0 marks a key without one: F1 is queued as {0, 0x3B}.
        action.keys.push_back({0, static_cast<std::uint8_t>(scan)});
        return action;
    }
    if (KeyEntry entry; controlKey(key, entry)) {
        action.kind = KeyAction::Kind::Queue;
        action.keys.push_back(entry);
        return action;
    }
    const std::uint8_t scan = scanCodeOf(nativeScanCode);
    // One press may carry several characters, and they all get its scan code. U+00E9 passes as
    // 0xE9, while U+20AC is above 0xFF and becomes '?'; a character outside the 16-bit range is
    // two units and gives two '?'.
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        action.keys.push_back({static_cast<std::uint8_t>(code <= 0xFF ? code : u'?'), scan});
    }
    if (!action.keys.empty()) action.kind = KeyAction::Kind::Queue;
    return action;
}

// Return, the keypad's Enter and Space all choose; unlisted keys are still reported, as Other.
MenuBarKeys::Key menuBarKey(int key) {
    switch (key) {
        case Qt::Key_F10: return MenuBarKeys::Key::F10;
        case Qt::Key_Alt: return MenuBarKeys::Key::Alt;
        case Qt::Key_Left: return MenuBarKeys::Key::Left;
        case Qt::Key_Right: return MenuBarKeys::Key::Right;
        case Qt::Key_Escape: return MenuBarKeys::Key::Escape;
        case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Space: return MenuBarKeys::Key::Choose;
        default: return MenuBarKeys::Key::Other;
    }
}

KeyAction translateKey(const QKeyEvent& event) {
    return translateKey(event.key(), event.modifiers(), event.text(), event.nativeVirtualKey(), event.nativeScanCode());
}

}  // namespace kestrel::platform
