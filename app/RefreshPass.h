// RefreshPass: the refresh half of a pass of the main loop, composed once.
//
// In order: read the setup file (146 to 154), draw the frame and legend,
// which empties the chart area (156 to 229), reset the refresh counter
// (234 to 237), empty the others list (238), open the spot log, skip its
// header and plot each record as soon as it is read (239 to 277). Channel 1
// stays open; the main loop closes it at 291.
//
// The text the surface puts off (the latest-spot field, see
// DisplaySurface::writeTextLater) is written before every event check of
// the pass, as the pass has the step runner settle the surface there, and
// once the pass ends: the pictures presented during the wait that follows
// show it.
//
// The pass keeps what lasts from one pass to the next: the setup data, the
// spot log's header and record (a field a read does not reach keeps its
// value), the chart frame's colours and the plotter's others list. The
// program, the benchmark and the tests all run the pass through here.
//
// When the log only grew since the last pass, the pass starts where that
// one stood instead of reading the log from its start (PassResume); what it
// shows and reports is exactly what reading from the start gives.
// Resume::Off is the plain pass, for tests that compare the two.
//
// Records of the usual shape are read and plotted by a fast path
// (UsualRecords) on top of the loop of readSpotRecords, which takes every
// other record; with OthersList::Search::Plain every record goes through
// the loop.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "app/PassResume.h"
#include "app/UsualRecords.h"
#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "display/ChartFrame.h"
#include "display/DisplaySurface.h"
#include "display/OthersList.h"
#include "display/SpotPlotter.h"
#include "input/ItemReader.h"
#include "input/SetupFile.h"
#include "input/SpotLog.h"

namespace kestrel {

class RefreshPass {
public:
    // OthersList::Search::Plain: the plotter's plain path, for tests that
    // compare the two.
    enum class Resume { On, Off };

    RefreshPass(DisplaySurface& surface, ErrorState& errors, ItemReader& reader,
                OthersList::Search search = OthersList::Search::Indexed, Resume resume = Resume::On,
                std::uint64_t resumeInterval = PassResume::kDefaultMinInterval);

    // Start-up: the surface's mode and colours (108 to 111).
    void setUpSurface(StepRunner& steps);

    // One refresh pass, statements 146 to 277. `refreshCounter` is the main
    // loop's: 100 on a refresh pass, set to 0 at 237.
    void run(StepRunner& steps, std::int32_t& refreshCounter);

    // Called with each record as it is read, before it is plotted (tests).
    void observeRecords(std::function<void(const SpotRecord&)> observer) { observer_ = std::move(observer); }

    const SetupData& setup() const { return setup_; }
    const SpotRecord& record() const { return record_; }
    const SpotLogHeader& header() const { return header_; }
    const SpotPlotter& plotter() const { return plotter_; }
    // Whether the last pass started where the one before it stood.
    bool lastPassResumed() const { return resume_ && resume_->lastPassResumed(); }

private:
    DisplaySurface& surface_;
    ItemReader& reader_;
    ChartFrame frame_;
    SpotPlotter plotter_;
    SetupData setup_;
    SpotLogHeader header_;
    SpotRecord record_;
    std::function<void(const SpotRecord&)> observer_;
    std::optional<PassResume> resume_;
    // Not with OthersList::Search::Plain: the plain pass reads every record
    // through the loop.
    std::optional<UsualRecords> usual_;
};

}  // namespace kestrel
