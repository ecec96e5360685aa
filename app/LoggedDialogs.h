// LoggedDialogs: message boxes that also leave a line in a log.
//
// Wraps the platform's Dialogs: each box is one line in the log stream, so
// that a terminal or a service's log keeps every error report and critical
// error of the run. Its caption and text (reportLine: "Unhandled Error #53:
// Line:146 File not found Continue?") are written and flushed before the
// box is shown, so a box left open is in the log too; once it is answered,
// " -> Yes" (No, OK, or "not shown" when the box could not be shown) ends
// the line. The answer is the wrapped box's own. Used on one thread at a
// time (the control thread shows every box).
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
