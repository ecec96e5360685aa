#include "app/LoggedDialogs.h"

#include "app/RuntimeErrorReport.h"

namespace kestrel {

namespace {

const char* answerWord(platform::Answer answer) {
    switch (answer) {
        case platform::Answer::Yes: return "Yes";
        case platform::Answer::No: return "No";
        case platform::Answer::Ok: return "OK";
        case platform::Answer::NotShown: break;
    }
    return "not shown";
}

}  // namespace

platform::Answer LoggedDialogs::messageBox(const std::string& caption, const std::string& text, platform::Buttons buttons) {
    // The report goes out before the box shows; its line ends with the
    // answer once there is one.
    log_ << reportLine(caption, text) << std::flush;
    const platform::Answer answer = boxes_.messageBox(caption, text, buttons);
    log_ << " -> " << answerWord(answer) << '\n' << std::flush;
    return answer;
}

}  // namespace kestrel
