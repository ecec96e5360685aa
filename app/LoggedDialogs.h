// LoggedDialogs: message boxes that also leave a line in a log.
//
// Wraps the platform's Dialogs: before each box is shown, its caption and
// text go to the log stream as one line (reportLine: "Unhandled Error #53:
// Line:146 File not found Continue?"), so that a terminal or a service's
// log keeps every error report and critical error of the run, answered or
// not. The answer is the wrapped box's own. Used on one thread at a time
// (the control thread shows every box).
#pragma once

#include <ostream>
#include <string>

#include "platform/Platform.h"

namespace kestrel {

class LoggedDialogs final : public platform::Dialogs {
public:
    LoggedDialogs(platform::Dialogs& boxes, std::ostream& log) : boxes_(boxes), log_(log) {}

    platform::Answer messageBox(const std::string& caption, const std::string& text, platform::Buttons buttons) override;

private:
    platform::Dialogs& boxes_;
    std::ostream& log_;
};

}  // namespace kestrel
