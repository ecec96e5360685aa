// ControlEventChecker: checkEvents, run at the end of a step whose event
// flag is set (and every 9 ms inside delay, with statement number 0).
//
// In order: clear the event flag; while suspended (Pause) or stopping, hold:
// a stop request parks the thread, otherwise sleep 10 ms and look again;
// then, when an error is pending, show the RuntimeErrorReport with the
// step's statement number. Yes (or a box that could not be shown) forgets
// the error and the caller goes on with the next step; No raises an exit
// request and parks.
#pragma once

#include <cstdint>

#include "app/ControlWords.h"
#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "platform/Platform.h"

namespace kestrel {

class ControlEventChecker final : public EventChecker {
public:
    ControlEventChecker(ErrorState& errors, ControlWords& words, platform::Clock& clock, platform::Dialogs& dialogs)
        : errors_(errors), words_(words), clock_(clock), dialogs_(dialogs) {}

    void checkEvents(std::uint32_t statement) override;

private:
    ErrorState& errors_;
    ControlWords& words_;
    platform::Clock& clock_;
    platform::Dialogs& dialogs_;
};

}  // namespace kestrel
