#include "input/SpotLog.h"

namespace kestrel {

void readSpotLog(StepRunner& steps, ItemReader& reader, const SetupData& setup, SpotLogHeader& header,
                 SpotRecord& record, const std::function<void()>& plot) {
    openSpotLog(steps, reader, setup);
    readSpotLogHeader(steps, reader, header);
    readSpotRecords(steps, reader, record, plot);
}

void openSpotLog(StepRunner& steps, ItemReader& reader, const SetupData& setup) {
    steps.step(239, [&] { reader.open(setup.logPath, kSpotLogChannel); });
}

void readSpotLogHeader(StepRunner& steps, ItemReader& reader, SpotLogHeader& header) {
    constexpr std::int32_t channel = kSpotLogChannel;
    ErrorState& errors = steps.errors();
    steps.step(240, [&] {
        // One read statement: it stops at its first failing item, and the
        // items after it keep their values.
        for (std::string& item : header.items) {
            reader.readText(channel, item);
            if (errors.isPending()) return;
        }
    });
}

void readSpotRecords(StepRunner& steps, ItemReader& reader, SpotRecord& record, const std::function<void()>& plot,
                     const std::function<void()>& takeUsual) {
    constexpr std::int32_t channel = kSpotLogChannel;
    ErrorState& errors = steps.errors();
    for (;;) {
        if (takeUsual) takeUsual();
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
