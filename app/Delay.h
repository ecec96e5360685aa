// delay: the control thread's only way of waiting.
//
// Waits at least `seconds` on the platform clock, in 9 ms slices with an
// event check (statement number 0) after each, so a stop request or the
// Pause key takes effect within about 9 ms. The last stretch below 10 ms is
// slept in one go without a check. A clock that goes backwards moves the
// start back, so time already waited still counts. Raises error 5 for
// seconds below 0 or above 2147483.647 (and for a value that is not a
// number); does nothing while an error is pending.
#pragma once

#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "platform/Platform.h"

namespace kestrel {

inline constexpr double kLongestDelaySeconds = 2147483.647;

void delay(double seconds, ErrorState& errors, platform::Clock& clock, EventChecker& checker);

}  // namespace kestrel
