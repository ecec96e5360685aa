// HeadlessDialogs: message boxes answered by a script.
//
// Every box is recorded (caption, text, buttons, and the virtual time it
// was shown). Answers come first from the queue a test fills, then from the
// policy (by default Yes for a Yes/No box, Ok for an OK box). A box limit
// stops a run that would report errors for ever (a program whose every
// answer is Yes can loop on a read failure of the spot log that stays).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace kestrel::platform {

struct ShownBox {
    std::string caption;
    std::string text;
    Buttons buttons = Buttons::Ok;
    std::int64_t atMs = 0;
};

class HeadlessDialogs final : public Dialogs {
public:
    explicit HeadlessDialogs(Clock& clock) : clock_(clock) {}

    Answer messageBox(const std::string& caption, const std::string& text, Buttons buttons) override;

    void queueAnswer(Answer answer) { answers_.push_back(answer); }
    void setPolicy(std::function<Answer(const ShownBox&)> policy) { policy_ = std::move(policy); }
    void setBoxLimit(std::size_t limit) { limit_ = limit; }

    const std::vector<ShownBox>& boxes() const { return boxes_; }
    // Forgets the boxes recorded so far (a tool that runs for months keeps
    // only those of the current refresh); the limit counts from here.
    void forgetBoxes() { boxes_.clear(); }

private:
    Clock& clock_;
    std::deque<Answer> answers_;
    std::function<Answer(const ShownBox&)> policy_;
    std::vector<ShownBox> boxes_;
    std::size_t limit_ = 10'000;
};

}  // namespace kestrel::platform
