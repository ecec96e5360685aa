#include "app/LoggedDialogs.h"

#include "app/RuntimeErrorReport.h"

namespace kestrel {

platform::Answer LoggedDialogs::messageBox(const std::string& caption, const std::string& text, platform::Buttons buttons) {
    log_ << reportLine(caption, text) << '\n' << std::flush;
    return boxes_.messageBox(caption, text, buttons);
}

}  // namespace kestrel
