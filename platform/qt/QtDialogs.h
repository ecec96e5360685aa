// QtDialogs: the error report and the critical-error box as Qt message
// boxes.
//
// A box has no owner window and no icon, the caption as its title and the
// text as plain text (its line feeds break the lines); it stays above the
// other windows, takes the keyboard when it opens, and is wide enough for
// a title bar to show its whole caption. Yes/No, as on Windows: only its
// buttons answer it. Enter answers Yes, Tab or the mnemonics (Y, N) reach
// No; it asks the window manager for no close button (openbox shows one
// anyway), and Escape and any close request (the window manager's) leave
// it open. OK: Enter, Escape and closing answer OK.
//
// The box is not modal: as on Windows, the program's own window still
// takes keys and the close button while it is open. messageBox is called
// on the control thread: the box is made and shown on the GUI thread, and
// the caller waits until it is answered, or until the display is lost
// (QtGuiThread's markGuiThreadGone): then the box counts as not shown.
#pragma once

#include "platform/Platform.h"

namespace kestrel::platform {

class QtDialogs final : public Dialogs {
public:
    Answer messageBox(const std::string& caption, const std::string& text, Buttons buttons) override;
};

}  // namespace kestrel::platform
