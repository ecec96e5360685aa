#include "app/UsualRecords.h"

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
    const std::uint64_t dueAt = resume_ != nullptr ? resume_->checkpointDueAt() : UINT64_MAX;
    const std::uint8_t* p = unread.first;
    UsualRecord last;
    bool any = false;
    bool checkpointDue = false;
    {
        SpotPlotter::QuickRun run(plotter_, quiet_, *setup_);
        while (!errors_.eventFlagSet()) {
            UsualRecord usual;
            if (!takeUsualRecord(p, unread.end, usual)) break;
            if (!run.plot(usual.call, usual.time, usual.fourDigitTime, usual.snr)) break;
            if (observer_ != nullptr && *observer_) {  // it only looks: after the plot is as good as before
                assignRecord(*record_, usual);
                (*observer_)(*record_);
            }
            p += usual.length;
            last = usual;
            any = true;
            if (unread.position + static_cast<std::uint64_t>(p - unread.first) >= dueAt) {
                checkpointDue = true;
                break;
            }
        }
    }  // the run writes what it owes
    if (!any) return false;
    reader_.skipUnread(kSpotLogChannel, static_cast<std::size_t>(p - unread.first));
    assignRecord(*record_, last);
    if (checkpointDue) resume_->afterRecord(*header_, *record_);
    return checkpointDue;
}

}  // namespace kestrel
