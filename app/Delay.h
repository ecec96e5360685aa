// delay: the control thread's only way of waiting.
//
// Waits at least `seconds` on the platform clock, in 9 ms slices with an
// event check (statement number 0) after each, so a stop request or the
// Pause key takes effect within about 9 ms. The last stretch below 10 ms is
// slept in one go without a check.
//
// Given a wake-up that whoever sets the event flag rings, and a clock that
// wakes on it, the slices are not needed: it waits for the rest in one
// piece, which a ring cuts short, and checks events after each such wait
// (the last stretch below 10 ms as above). An event is then met at once
// instead of within 9 ms, and an idle wait costs one wake a wait instead
// of one every 9 ms. A clock that goes backwards moves the
// start back, so time already waited still counts. Raises error 5 for
// seconds below 0 or above 2147483.647 (and for a value that is not a
// number); does nothing while an error is pending.
#pragma once

#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "platform/Platform.h"

namespace kestrel {

inline constexpr double kLongestDelaySeconds = 2147483.647;

void delay(double seconds, ErrorState& errors, platform::Clock& clock, EventChecker& checker,
           platform::WakeUp* wake = nullptr);

}  // namespace kestrel
