// WindowInput: what the window thread hands to the control thread.
//
// keyPressed queues the key, except while the Pause key holds the loop:
// then the press only releases the hold and is not queued. pausePressed
// sets the suspend flag and the event flag, so the control thread stops in
// its next checkEvents. exitRequested (close button, Ctrl+Break) raises an
// exit request for the stop watcher. All three run on the window thread.
#pragma once

#include "app/ControlWords.h"
#include "core/ErrorState.h"
#include "app/KeyQueue.h"
#include "platform/Platform.h"

namespace kestrel {

class WindowInput final : public platform::InputSink {
public:
    WindowInput(ControlWords& words, ErrorState& errors, KeyQueue& keys) : words_(words), errors_(errors), keys_(keys) {}

    void keyPressed(std::uint8_t charCode, std::uint8_t scanCode) override;
    void pausePressed() override;
    void exitRequested() override;

private:
    ControlWords& words_;
    ErrorState& errors_;
    KeyQueue& keys_;
};

}  // namespace kestrel
