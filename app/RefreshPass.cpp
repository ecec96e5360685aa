#include "app/RefreshPass.h"

namespace kestrel {

RefreshPass::RefreshPass(DisplaySurface& surface, ErrorState& errors, ItemReader& reader, OthersList::Search search,
                         Resume resume, std::uint64_t resumeInterval)
    : surface_(surface), reader_(reader), frame_(surface), plotter_(surface, errors, search) {
    if (resume == Resume::On) resume_.emplace(surface, errors, reader, plotter_, resumeInterval);
    if (search == OthersList::Search::Indexed) usual_.emplace(errors, reader, plotter_);
}

void RefreshPass::setUpSurface(StepRunner& steps) { frame_.setUpSurface(steps); }

void RefreshPass::run(StepRunner& steps, std::int32_t& refreshCounter) {
    steps.defer(surface_);
    readSetup(steps, reader_, setup_);            // 146 to 154
    frame_.drawFrameAndLegend(steps, setup_);     // 156 to 229
    steps.checkpoint(234);
    // Tested again, as the loop does: nothing since 143 changes the counter,
    // so both halves of the refresh run in the same pass.
    bool refresh = false;
    steps.step(236, [&] { refresh = refreshCounter == 100; });
    if (!refresh) return;
    steps.step(237, [&] { refreshCounter = 0; });
    steps.step(238, [&] { plotter_.beginPass(); });
    // 239 to 277: each record is plotted straight after it is read.
    if (resume_) resume_->beforeOpen();
    openSpotLog(steps, reader_, setup_);
    const bool resumed = resume_ && resume_->resume(setup_, header_, record_);
    if (!resumed) readSpotLogHeader(steps, reader_, header_);
    std::function<void()> takeUsual;
    if (usual_) {
        usual_->beginPass(setup_, header_, record_, &observer_, resume_ ? &*resume_ : nullptr);
        takeUsual = [&] { usual_->take(steps); };
    }
    readSpotRecords(
        steps, reader_, record_,
        [&] {
            if (observer_) observer_(record_);
            plotter_.plotSpot(steps, record_, setup_);
            if (resume_) resume_->afterRecord(header_, record_);
        },
        takeUsual);
    if (resume_) resume_->afterLog();
    surface_.settle();  // the last record's field, for the wait's pictures
}

}  // namespace kestrel
