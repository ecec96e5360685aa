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

std::string fileNote(const std::string& name) {
    if (name.empty()) return " (file: no name)";
    // A stray control character in a name is what the reader is looking
    // for: it is shown, not sent to the terminal.
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += kDigits[byte >> 4];
            shown += kDigits[byte & 15];
        } else {
            shown += c;
        }
    }
    return " (file: " + shown + ")";
}

platform::Answer LoggedDialogs::messageBox(const std::string& caption, const std::string& text, platform::Buttons buttons) {
    // The report goes out before the box shows; its line ends with the
    // answer once there is one.
    log_ << reportLine(caption, text);
    if (failedOpens_ != nullptr && buttons == platform::Buttons::YesNo) {
        if (const auto name = failedOpens_->take()) log_ << fileNote(*name);
    }
    log_ << std::flush;
    const platform::Answer answer = boxes_.messageBox(caption, text, buttons);
    log_ << " -> " << answerWord(answer) << '\n' << std::flush;
    return answer;
}

}  // namespace kestrel
