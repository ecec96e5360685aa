// StepRunner: runs one numbered step of the control thread.
//
// Every step carries a fixed statement number, which the error report
// shows. After the step's body, when the event flag is set, the event check
// runs with that number: a pending error is reported there, Pause holds the
// loop there, and a stop request parks the thread there. Code that follows
// the statement tables reads as
//
//     steps.step(146, [&] { reader.open(kSetupFileName, 1); });
//
// EventChecker is the seam to checkEvents; the real one lives in
// app/EventChecker, tests may record instead.
#pragma once

#include <cstdint>
#include <utility>

#include "app/ErrorState.h"

namespace kestrel {

class EventChecker {
public:
    virtual ~EventChecker() = default;
    // Runs with the statement number of the step that just ended (0 inside
    // the waits of delay). May never return: the control thread parks here.
    virtual void checkEvents(std::uint32_t statement) = 0;
};

class StepRunner {
public:
    StepRunner(ErrorState& errors, EventChecker& checker) : errors_(errors), checker_(checker) {}

    template <class Body>
    void step(std::uint32_t statement, Body&& body) {
        std::forward<Body>(body)();
        checkpoint(statement);
    }

    // A step with no action of its own (the Parts' checkpoints).
    void checkpoint(std::uint32_t statement) {
        if (errors_.eventFlagSet()) checker_.checkEvents(statement);
    }

    // True when a step ending now would run the event check. A step whose
    // only effect the next step overwrites may be folded into that one
    // while this is false: nothing can look between the two.
    bool checkDue() const { return errors_.eventFlagSet(); }

    ErrorState& errors() { return errors_; }

private:
    ErrorState& errors_;
    EventChecker& checker_;
};

}  // namespace kestrel
