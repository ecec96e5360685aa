// Win32Dialogs: the error report and the critical-error box as MessageBoxA.
//
// No owner window, system-modal (topmost), no icon; Yes/No or OK only, so
// the box has no close button and cannot be dismissed without an answer.
// A box that Windows cannot show (MessageBoxA returns 0) is NotShown.
#pragma once

#include "platform/Platform.h"

namespace kestrel::platform {

class Win32Dialogs final : public Dialogs {
public:
    Answer messageBox(const std::string& caption, const std::string& text, Buttons buttons) override;
};

}  // namespace kestrel::platform
