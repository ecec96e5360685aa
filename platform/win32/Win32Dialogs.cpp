/*
 * Turns the button choice into a MessageBoxA style and the pressed button into an Answer; the
 * calling thread is held until the box is answered.
 */
#include "platform/win32/Win32Dialogs.h"

#include <windows.h>

namespace kestrel::platform {

Answer Win32Dialogs::messageBox(const std::string& caption, const std::string& text, Buttons buttons) {
    const UINT style = MB_SYSTEMMODAL | (buttons == Buttons::YesNo ? MB_YESNO : MB_OK);
    switch (MessageBoxA(nullptr, text.c_str(), caption.c_str(), style)) {
        case IDYES: return Answer::Yes;
        case IDNO: return Answer::No;
        case IDOK: return Answer::Ok;
        default: return Answer::NotShown;
    }
}

}  // namespace kestrel::platform
