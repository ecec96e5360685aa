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
// app/EventChecker, tests may record instead. A step may leave work that no
// one can see yet to be done later (DeferredWork); every event check does it
// first.
#pragma once

#include <cstdint>
#include <utility>

#include "core/ErrorState.h"

namespace kestrel {

class EventChecker {
public:
    virtual ~EventChecker() = default;
    // Runs with the statement number of the step that just ended (0 inside
    // the waits of delay). May never return: the control thread parks here.
    virtual void checkEvents(std::uint32_t statement) = 0;
};

// Work a step left undone because nothing could see it yet. The runner
// settles it before any event check, so a report, Pause or stop finds it
// done; its owner settles it before anything else could see the difference.
class DeferredWork {
public:
    virtual ~DeferredWork() = default;
    // Does the work if it is still undone; nothing otherwise.
    virtual void settle() = 0;
};

class StepRunner {
public:
    StepRunner(ErrorState& errors, EventChecker& checker) : errors_(errors), checker_(checker) {}

    template <class Body>
    void step(std::uint32_t statement, Body&& body) {
        std::forward<Body>(body)();
        checkpoint(statement);
    }

    // A step with no action of its own: a statement that only checks.
    void checkpoint(std::uint32_t statement) {
        if (!errors_.eventFlagSet()) return;
        if (deferred_ != nullptr) deferred_->settle();
        checker_.checkEvents(statement);
    }

    // Settled at every event check from now on (one piece of work at a time;
    // it must outlive the runner's use).
    void defer(DeferredWork& work) { deferred_ = &work; }

    // True when a step ending now would run the event check. A step whose
    // only effect the next step overwrites may be folded into that one
    // while this is false: nothing can look between the two.
    bool checkDue() const { return errors_.eventFlagSet(); }

    ErrorState& errors() { return errors_; }

private:
    ErrorState& errors_;
    EventChecker& checker_;
    DeferredWork* deferred_ = nullptr;
};

}  // namespace kestrel
