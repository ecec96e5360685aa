/*
 * Turns a pending error into a question for the user, once any pause is over and no stop is
 * requested.
 */
#include "app/EventChecker.h"

#include "app/Park.h"
#include "app/RuntimeErrorReport.h"

namespace kestrel {

void ControlEventChecker::checkEvents(std::uint32_t statement) {
    // Cleared before the words are read: clearing afterwards could wipe out the flag of an event
    // that arrived in between.
    errors_.clearEventFlag();
    while (words_.isSuspended() || words_.stopRequested()) {
        if (words_.stopRequested()) park(words_, clock_);
        clock_.sleepMs(10);
    }
    if (!errors_.isPending()) return;

    const auto report = RuntimeErrorReport::forError(errors_.pendingError(), statement);
    const auto answer = dialogs_.messageBox(report.caption, report.text, platform::Buttons::YesNo);
    if (answer == platform::Answer::No) {
        words_.requestExit();
        park(words_, clock_);
    }
    errors_.clearPending();
}

}  // namespace kestrel
