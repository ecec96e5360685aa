// RecordingChecker: the event check of the tests, in place of the program's.
//
// It records the statement number of every check and, in the modes that
// answer, every pending error it finds there as a report. What it does with
// the event flag and a pending error is the mode, named where the checker is
// made:
//
//   RecordOnly  records the statement and changes nothing: the flag and a
//               pending error stay as they are (for code that calls the
//               check itself, as delay does).
//   EveryStep   sets the flag when made and again after every check, so
//               that every step ends with one; a pending error stays for the
//               test to look at.
//   AnswerYes   clears the flag, so that only a raised error (or a flag the
//               test sets) leads to a check; a pending error is recorded as
//               a report and answered Yes (cleared), as the user going on
//               after each box would.
//
// stopAfter ends a run that never ends by itself (a record loop on a
// missing log): the check that records that many reports throws StopRun,
// as answering No ends the program. onCheck, when set, runs first at every
// check, with the state the check finds (a test takes a picture there, or
// notes a report among its own events).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "core/ErrorState.h"
#include "core/StepRunner.h"

namespace kestrel::testing {

// A report the check found: the statement it ran at and the pending error.
struct Report {
    std::uint32_t statement;
    std::uint32_t error;
    bool operator==(const Report&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Report& r) { return os << r.statement << ":" << r.error; }

// Thrown by the check after stopAfter reports.
struct StopRun {};

class RecordingChecker final : public EventChecker {
public:
    enum class Mode { RecordOnly, EveryStep, AnswerYes };

    RecordingChecker(ErrorState& errors, Mode mode, std::size_t stopAfter = 0)
        : errors_(errors), mode_(mode), stopAfter_(stopAfter) {
        if (mode_ == Mode::EveryStep) errors_.setEventFlag();
    }

    void checkEvents(std::uint32_t statement) override {
        if (onCheck) onCheck(statement);
        statements.push_back(statement);
        switch (mode_) {
            case Mode::RecordOnly:
                return;
            case Mode::EveryStep:
                errors_.setEventFlag();
                return;
            case Mode::AnswerYes:
                errors_.clearEventFlag();
                if (!errors_.isPending()) return;
                reports.push_back({statement, errors_.pendingError()});
                errors_.clearPending();
                if (stopAfter_ != 0 && reports.size() >= stopAfter_) throw StopRun{};
                return;
        }
    }

    std::vector<std::uint32_t> statements;  // of every check, in order
    std::vector<Report> reports;            // AnswerYes only
    std::function<void(std::uint32_t statement)> onCheck;

private:
    ErrorState& errors_;
    const Mode mode_;
    const std::size_t stopAfter_;
};

}  // namespace kestrel::testing
