/*
 * Turns window events into shared flags and queued keys; pause and key presses meet in the suspend
 * flag.
 */
#include "app/WindowInput.h"

namespace kestrel {

void WindowInput::keyPressed(std::uint8_t charCode, std::uint8_t scanCode) {
    // Test and clear are one atomic step, so repeated pauses before a key swallow at most that one
    // key.
    if (words_.suspended.exchange(false, std::memory_order_acq_rel)) return;
    keys_.push(KeyEntry{charCode, scanCode});
}

void WindowInput::pausePressed() {
    words_.suspended.store(true, std::memory_order_release);
    errors_.setEventFlag();
    if (wake_ != nullptr) wake_->ring();
}

void WindowInput::exitRequested() { words_.requestExit(); }

bool WindowInput::exitTakenUp() const { return words_.stopRequested(); }

}  // namespace kestrel
