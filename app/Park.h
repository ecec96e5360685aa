// park: the control thread's last state.
//
// Marks the thread parked (the stop watcher waits for that before it closes
// the channels and ends the process), then sleeps in 16 ms steps until the
// stop request is set, and then for ever. It runs no further step; the
// process ends around it.
#pragma once

#include "app/ControlWords.h"
#include "platform/Platform.h"

namespace kestrel {

[[noreturn]] void park(ControlWords& words, platform::Clock& clock);

}  // namespace kestrel
