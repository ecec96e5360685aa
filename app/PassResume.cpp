#include "app/PassResume.h"

#include <algorithm>
#include <utility>

namespace kestrel {

PassResume::PassResume(DisplaySurface& surface, ErrorState& errors, ItemReader& reader, SpotPlotter& plotter,
                       std::uint64_t minInterval)
    : surface_(surface), errors_(errors), reader_(reader), plotter_(plotter), minInterval_(std::max<std::uint64_t>(minInterval, 1)) {}

void PassResume::beforeOpen() {
    fingerprint_.reset();
    reader_.observeReads(&fingerprint_);
    watching_ = false;
    lastPassResumed_ = false;
}

bool PassResume::resume(const SetupData& setup, SpotLogHeader& header, SpotRecord& record) {
    platform::File* const log = reader_.fileOf(kSpotLogChannel);
    if (errors_.isPending() || log == nullptr) {
        // The log did not open: this pass reads nothing, and what it leaves
        // is not what the checkpoint's pass began from.
        checkpoint_.reset();
        reader_.observeReads(nullptr);
        return false;
    }
    surface_.saveTextState(current_.text);
    current_.setup = setup;
    raisedAtOpen_ = errors_.raisedCount();
    sizeAtOpen_ = log->currentSize();
    watching_ = true;
    plotter_.forgetWhatIsShown();

    if (checkpoint_ && current_ == entry_ && verified_.verify(*log, checkpoint_->bytes)) {
        fingerprint_.swap(verified_);  // goes on from the checkpoint's bytes
        surface_.overlay(checkpoint_->surface, checkpoint_->changes);
        surface_.resumeTracking(checkpoint_->changes);
        plotter_.restoreState(checkpoint_->others);
        header = checkpoint_->header;
        record = checkpoint_->record;
        reader_.seek(kSpotLogChannel, checkpoint_->position);
        nextCheckpointAt_ = checkpoint_->position + 1;
        lastPassResumed_ = true;
        return true;
    }
    // A plain pass: its checkpoints start from this state. The fingerprint
    // has seen the block read at the open and goes on from there.
    std::swap(entry_, current_);
    checkpoint_.reset();
    surface_.startTracking();
    nextCheckpointAt_ = minInterval_;
    return false;
}

void PassResume::takeCheckpoint(const SpotLogHeader& header, const SpotRecord& record) {
    if (errors_.raisedCount() != raisedAtOpen_) {
        // A report since the log was opened: the stretch before it is not
        // one a later pass could skip.
        watching_ = false;
        return;
    }
    if (surface_.changes().usedSurface) {
        watching_ = false;
        return;
    }
    // The next pass proves unchanged every byte the fingerprint covers. When
    // that includes the byte at the position, it includes every byte the
    // reader looked at for the records so far: a line end's look-ahead
    // reaches that byte and no further, and only a look-ahead that found no
    // byte there (the end of the file) leaves the fingerprint short of it.
    const std::uint64_t position = reader_.position(kSpotLogChannel);
    if (fingerprint_.length() <= position) return;
    // A look-ahead that met the end mark leaves the fingerprint past it but
    // the reader at its end for the rest of the pass, where the end test
    // answers true whatever follows the mark. A reader moved to the position
    // has not met it, and with bytes after the mark it would read one more
    // record and report 62.
    if (reader_.hasMetEnd(kSpotLogChannel)) return;

    PassCheckpoint& point = checkpoint_ ? *checkpoint_ : checkpoint_.emplace();
    point.position = position;
    point.bytes = fingerprint_.mark();
    plotter_.saveState(point.others);
    surface_.saveState(point.surface);
    point.changes = surface_.changes();
    point.header = header;
    point.record = record;
    // Far apart while much of the log is left: four times as many bytes of
    // the log as the checkpoint has, so copying it costs a small share of
    // plotting the records between two. Closer and closer towards the end
    // the log had at the open (a quarter of what is left), so that the last
    // one lies near the end, where the next pass resumes.
    const std::uint64_t size = 2 * point.surface.pixels.size() + point.others.size();
    const std::uint64_t left = sizeAtOpen_ > position ? sizeAtOpen_ - position : 0;
    nextCheckpointAt_ = position + std::clamp(left / 4, minInterval_, std::max(minInterval_, 4 * size));
}

void PassResume::afterLog() {
    reader_.observeReads(nullptr);
    surface_.stopTracking();
    watching_ = false;
}

}  // namespace kestrel
