// WindowInput: what the window thread hands to the control thread.
//
// keyPressed queues the key, except while the Pause key holds the loop:
// then the press only releases the hold and is not queued. pausePressed
// sets the suspend flag and the event flag, so the control thread stops in
// its next checkEvents. exitRequested (close button, Ctrl+Break) raises an
// exit request for the stop watcher. All three run on the window thread;
// exitRequested also on the backend's watchers of the session's end
// (signals, a lost display), which ask exitTakenUp whether the stop watcher
// has set the stop request.
// Given a wake-up, the Pause key rings it after setting the flags, so a
// control thread waiting on it takes the pause up at once.
#pragma once

#include "app/ControlWords.h"
#include "core/ErrorState.h"
#include "app/KeyQueue.h"
#include "platform/Platform.h"

namespace kestrel {

class WindowInput final : public platform::InputSink {
public:
    WindowInput(ControlWords& words, ErrorState& errors, KeyQueue& keys, platform::WakeUp* wake = nullptr)
        : words_(words), errors_(errors), keys_(keys), wake_(wake) {}

    void keyPressed(std::uint8_t charCode, std::uint8_t scanCode) override;
    void pausePressed() override;
    void exitRequested() override;
    bool exitTakenUp() const override;

private:
    ControlWords& words_;
    ErrorState& errors_;
    KeyQueue& keys_;
    platform::WakeUp* wake_;
};

}  // namespace kestrel
