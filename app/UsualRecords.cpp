/*
 * Plots stretches of buffered log records without a loop turn for each. A run starts at the
 * channel's unread bytes, lets the plotter work through them, then moves the channel and the
 * shared record to match. Another run follows only when the last one ended at a checkpoint.
 */
#include "app/UsualRecords.h"

#include <algorithm>
#include <cstdint>

#include "input/UsualRecord.h"

namespace kestrel {

namespace {

void assignRecord(SpotRecord& record, const UsualRecord& usual) {
    record.call.assign(usual.call);
    record.secondItem.assign(usual.secondItem);
    record.time.assign(usual.time);
    record.snr = usual.snr;
}

}  // namespace

void UsualRecords::take(StepRunner& steps) {
    if (setup_ == nullptr) return;
    while (!errors_.isPending() && !steps.checkDue() && takeRun()) {
    }
}

bool UsualRecords::takeRun() {
    const ItemReader::Unread unread = reader_.unread(kSpotLogChannel);
    if (unread.first == nullptr) return false;
    // A log of other records costs the plain loop no more than one look.
    UsualRecord first;
    if (!takeUsualRecord(unread.first, unread.end, first)) return false;
    const std::uint64_t dueAt = resume_ != nullptr ? resume_->checkpointDueAt() : UINT64_MAX;
    UsualRecord last;
    // Turns the log position into an offset from the first unread byte: due at 5000 with the
    // channel at 4200 gives 800; a position already reached gives 0.
    const auto stopAt = dueAt > unread.position ? dueAt - unread.position : 0;
    std::size_t taken = 0;
    {
        SpotPlotter::QuickRun run(plotter_, quiet_, *setup_);
        const auto each = [](void* self, const UsualRecord& usual) {
            auto& records = *static_cast<UsualRecords*>(self);
            assignRecord(*records.record_, usual);
            (*records.observer_)(*records.record_);
        };
        const bool observed = observer_ != nullptr && *observer_;
        taken = run.plotRecords(unread.first, unread.end,
                                static_cast<std::size_t>(std::min<std::uint64_t>(stopAt, SIZE_MAX)),
                                observed ? +each : nullptr, this, last);
    }  // the run writes what it owes
    const bool any = taken > 0;
    const bool checkpointDue = any && unread.position + taken >= dueAt;
    if (!any) return false;
    reader_.skipUnread(kSpotLogChannel, taken);
    // Without an observer the records before this one were never copied out, so the shared record
    // catches up here, before the checkpoint is handed it.
    assignRecord(*record_, last);
    if (checkpointDue) resume_->afterRecord(*header_, *record_);
    return checkpointDue;
}

}  // namespace kestrel
