/*
 * Records a message box with its virtual time, then answers it at once, so the calling program
 * never blocks.
 */
#include "platform/headless/HeadlessDialogs.h"

#include "platform/headless/VirtualClock.h"

namespace kestrel::platform {

Answer HeadlessDialogs::messageBox(const std::string& caption, const std::string& text, Buttons buttons) {
    // Checked before recording: with a limit of 3, the fourth call throws and leaves boxes() at
    // three.
    if (boxes_.size() >= limit_) throw RunAborted{"message box limit reached"};
    boxes_.push_back(ShownBox{caption, text, buttons, clock_.nowMs()});
    if (!answers_.empty()) {
        const Answer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    if (policy_) return policy_(boxes_.back());
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

}  // namespace kestrel::platform
