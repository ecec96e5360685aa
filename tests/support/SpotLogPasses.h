// Refresh passes over a spot log on disk, as the main loop runs them:
// statements 239 to 242 with every record handed on, then the close of
// channel 1 at 291. The reader and the record live across passes, as in
// the program; every report is answered Yes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "input/SpotLog.h"
#include "platform/posix/PosixFiles.h"
#include "tests/support/InputTestSupport.h"

namespace kestrel::testing {

class SpotLogPasses {
public:
    explicit SpotLogPasses(std::string log) { setup_.logPath = std::move(log); }

    // One pass; `onRecord` sees each record as it is handed on. Returns the
    // pass's reports.
    std::vector<Report> pass(const std::function<void(const SpotRecord&)>& onRecord) {
        RecordingChecker checker(errors_, RecordingChecker::Mode::AnswerYes);
        StepRunner steps(errors_, checker);
        readSpotLog(steps, reader_, setup_, header_, record_, [&] { onRecord(record_); });
        reader_.close(1);
        return checker.reports;
    }

private:
    ErrorState errors_;
    platform::PosixFiles files_;
    ItemReader reader_{errors_, files_};
    SetupData setup_;
    SpotLogHeader header_;
    SpotRecord record_;
};

}  // namespace kestrel::testing
