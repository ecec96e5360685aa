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
//
// Given a FailedOpenNote, the report of a failed open names the file after
// its text, which the box itself never shows: "Unhandled Error #76:
// Line:239 Path not found Continue? (file: /home/op/~/radio/spots.log)",
// or "(file: no name)" for an empty one.
#pragma once

#include <ostream>
#include <string>

#include "app/FailedOpenNote.h"
#include "platform/Platform.h"

namespace kestrel {

// What follows the report of a failed open: " (file: NAME)".
std::string fileNote(const std::string& name);

class LoggedDialogs final : public platform::Dialogs {
public:
    LoggedDialogs(platform::Dialogs& boxes, std::ostream& log, FailedOpenNote* failedOpens = nullptr)
        : boxes_(boxes), log_(log), failedOpens_(failedOpens) {}

    platform::Answer messageBox(const std::string& caption, const std::string& text, platform::Buttons buttons) override;

private:
    platform::Dialogs& boxes_;
    std::ostream& log_;
    FailedOpenNote* failedOpens_;
};

}  // namespace kestrel
