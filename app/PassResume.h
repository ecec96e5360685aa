// PassResume: lets a refresh pass start where the pass before it stood,
// when the spot log only grew, so that a refresh costs what is new.
//
// What a pass over the log does is decided by the setup data, the text
// state and palette of the surface when the log is opened, and the log's
// bytes: the others list starts empty, the header and the first record
// overwrite what the last pass left in theirs when they are read without
// an error, and a pixel the pass sets never depends on what it was set
// over (the surface tracks which pixels it set, and whether anything used
// what was shown, as a scroll does). So while a pass reads, this keeps now
// and then a checkpoint: the surface, the pixels set so far, the others
// list, the header and the record, taken at a record's end that nothing
// read so far made depend on where the file ends, in a stretch that raised
// no error and used nothing the surface showed. The next pass may take the
// checkpoint instead of reading up to it, if and only if
//   - the setup data, the text state and the palette are as they were when
//     the checkpoint's pass opened the log, and
//   - every byte of the log that pass read up to the checkpoint, and the
//     rest of the block it was read with, is still the same (LogFingerprint
//     reads them again: size and time prove nothing).
// It then takes the checkpoint's pixels over what the last pass left
// (leftovers outside them stay, as a pass from the start leaves them).
// Otherwise the pass reads the log from its start: the plain pass.
//
// The statements skipped by a resumed pass (the header and the records
// before the checkpoint) raised no report the first time, and do the same
// given the same state and bytes. What they took time for is not repeated:
// their event checks are skipped, so a Pause or stop request meets the
// next statement the pass does run instead, and the 250 ms pause of a
// code 7 (a bell in a call, written into the latest-spot panel) in a
// skipped record is not made again; the pass takes that much less time,
// and shows the same.
//
// Memory: a surface state and its changes (640x480 bytes each) and one copy
// of the others list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/ErrorState.h"
#include "display/DisplaySurface.h"
#include "display/SpotPlotter.h"
#include "input/ItemReader.h"
#include "input/LogFingerprint.h"
#include "input/SetupFile.h"
#include "input/SpotLog.h"

namespace kestrel {

// What decides a pass over the log besides its bytes, at the moment the
// log is opened.
struct PassEntry {
    DisplaySurface::State text;  // without its pixels
    SetupData setup;

    bool operator==(const PassEntry&) const = default;
};

// Everything a pass has made up to a record's end, to resume from.
struct PassCheckpoint {
    std::uint64_t position = 0;  // of the next record in the log
    LogFingerprint::Mark bytes;   // the log as read up to there
    DisplaySurface::State surface;
    DisplaySurface::Changes changes;  // since the log was opened
    std::string others;  // the others list's text
    SpotLogHeader header;
    SpotRecord record;
};

class PassResume {
public:
    // Checkpoints are at least minInterval bytes of the log apart (and as
    // far apart as a checkpoint is large, so that keeping them costs a
    // small share of the pass). Tests use small intervals.
    static constexpr std::uint64_t kDefaultMinInterval = 64 * 1024;

    PassResume(DisplaySurface& surface, ErrorState& errors, ItemReader& reader, SpotPlotter& plotter,
               std::uint64_t minInterval = kDefaultMinInterval);

    // Before the log is opened: watch the bytes the reader takes.
    void beforeOpen();
    // After the log is opened (statement 239), with the state of the pass
    // at that moment. True when the state of the checkpoint was taken and
    // the reader moved there: the header and the records before it are
    // done. False: read the log from its start.
    bool resume(const SetupData& setup, SpotLogHeader& header, SpotRecord& record);
    // After each record is plotted.
    void afterRecord(const SpotLogHeader& header, const SpotRecord& record) {
        if (watching_ && reader_.position(kSpotLogChannel) >= nextCheckpointAt_) takeCheckpoint(header, record);
    }
    // The position of the log from which a record's end makes afterRecord
    // take a checkpoint (the largest value when it takes none).
    std::uint64_t checkpointDueAt() const { return watching_ ? nextCheckpointAt_ : UINT64_MAX; }
    // After the last record: stop watching.
    void afterLog();

    // For tests: how the last pass began.
    bool lastPassResumed() const { return lastPassResumed_; }

private:

    void takeCheckpoint(const SpotLogHeader& header, const SpotRecord& record);

    DisplaySurface& surface_;
    ErrorState& errors_;
    ItemReader& reader_;
    SpotPlotter& plotter_;
    const std::uint64_t minInterval_;

    LogFingerprint fingerprint_;  // of the bytes this pass reads
    LogFingerprint verified_;     // the log read again up to the checkpoint
    PassEntry entry_;    // of the pass that made the checkpoint
    PassEntry current_;  // of this pass, while it is compared
    std::optional<PassCheckpoint> checkpoint_;
    bool watching_ = false;  // this pass may take checkpoints
    std::uint32_t raisedAtOpen_ = 0;
    std::uint64_t sizeAtOpen_ = 0;  // of the log
    std::uint64_t nextCheckpointAt_ = 0;
    bool lastPassResumed_ = false;
};

}  // namespace kestrel
