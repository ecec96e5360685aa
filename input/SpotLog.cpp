#include "input/SpotLog.h"

namespace kestrel {

void readSpotLog(StepRunner& steps, ItemReader& reader, const SetupData& setup, SpotLogHeader& header,
                 SpotRecord& record, const std::function<void()>& plot) {
    constexpr std::int32_t channel = 1;
    ErrorState& errors = steps.errors();

    steps.step(239, [&] { reader.open(setup.logPath, channel); });
    steps.step(240, [&] {
        // One read statement: it stops at its first failing item, and the
        // items after it keep their values.
        for (std::string& item : header.items) {
            reader.readText(channel, item);
            if (errors.isPending()) return;
        }
    });

    for (;;) {
        bool more = false;
        // On a log that could not be opened the test reports 52 here and
        // counts as the end: the pass goes on, and the next one tries again.
        steps.step(241, [&] { more = !reader.atEnd(channel); });
        if (!more) break;
        steps.step(242, [&] {
            reader.readText(channel, record.call);
            if (errors.isPending()) return;
            reader.readText(channel, record.secondItem);
            if (errors.isPending()) return;
            reader.readText(channel, record.time);
            if (errors.isPending()) return;
            reader.readInteger16(channel, record.snr);
        });
        plot();
    }
}

}  // namespace kestrel
