// UsualRecords: the refresh pass's fast path for records of the usual
// shape (input/UsualRecord.h), which a decoder's log is made of.
//
// Before each end test of the spot log's loop (readSpotRecords), take()
// reads records straight from the reader's buffered bytes and plots them
// with SpotPlotter::QuickRun, as long as
//   - no error is pending and no event check is due (the event flag is
//     tested before every record: once it is set, the run stops at that
//     record's start, writes what it owes, and the loop's own steps run the
//     check at the next statement, as they would had the flag been set a
//     little later);
//   - the next record is of the usual shape, wholly buffered with the byte
//     after its line end, and its latest-spot text fits on row 22.
// Each record so taken has exactly the effect of one turn of the loop: the
// end test answers false (its bytes are buffered), the read statement
// gives its four items and raises nothing, the plot draws what plotSpot
// draws. What the run puts off (the field of row 22, the cursor) is written
// before the run ends, so when take() returns the surface, the record, the
// reader and the plotter stand as the plain loop leaves them. Anything
// else (a quoted item, a blank, an end mark, a record across the end of the
// block, a report, a code 7, a pause) is the plain loop's.
//
// The statements of a run run no event checks, and the record observer
// (tests) sees every record. A checkpoint of the resumed pass that falls
// due ends a run at that record's end, where PassResume takes it.
//
// tests/equivalence/FastPathDifferentialTest.cpp and the fuzz targets
// fuzz_resumed_pass and fuzz_usual_records compare it with the plain pass.
#pragma once

#include <cstdint>
#include <functional>

#include "app/PassResume.h"
#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "display/SpotPlotter.h"
#include "input/ItemReader.h"
#include "input/SetupFile.h"
#include "input/SpotLog.h"

namespace kestrel {

class UsualRecords {
public:
    UsualRecords(ErrorState& errors, ItemReader& reader, SpotPlotter& plotter)
        : errors_(errors), reader_(reader), plotter_(plotter) {}

    // For one pass: what the records are plotted with and handed to.
    // `observer` (may be empty) sees each record before it is plotted;
    // `resume` (may be null) takes its checkpoints.
    void beginPass(const SetupData& setup, SpotLogHeader& header, SpotRecord& record,
                   const std::function<void(const SpotRecord&)>* observer, PassResume* resume) {
        setup_ = &setup;
        header_ = &header;
        record_ = &record;
        observer_ = observer;
        resume_ = resume;
    }

    // Takes as many records as it can from where the channel stands (see
    // above); takes none when the next one is not of the usual shape.
    void take(StepRunner& steps);

private:
    // One run, up to a checkpoint at most: true when a checkpoint was taken
    // and another run may follow.
    bool takeRun();

    ErrorState& errors_;
    ItemReader& reader_;
    SpotPlotter& plotter_;
    const SetupData* setup_ = nullptr;
    SpotLogHeader* header_ = nullptr;
    SpotRecord* record_ = nullptr;
    const std::function<void(const SpotRecord&)>* observer_ = nullptr;
    PassResume* resume_ = nullptr;

    // The runner of a run's statements: its flag is never set, so no check
    // ever runs, and checkDue() is false, as it is for the real one at the
    // run's records.
    class NoChecks final : public EventChecker {
    public:
        void checkEvents(std::uint32_t) override {}
    };
    ErrorState quietState_;
    NoChecks noChecks_;
    StepRunner quiet_{quietState_, noChecks_};
};

}  // namespace kestrel
