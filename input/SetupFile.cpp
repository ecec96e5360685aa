#include "input/SetupFile.h"

namespace kestrel {

namespace {

// Notepad's "UTF-8 with BOM" puts EF BB BF in front of the first item; it
// names no file, so a freshly opened channel that starts with it is moved
// past it. Only these three bytes at the very start: a mark anywhere else,
// or a part of one, stays a byte of its item. A read that fails here is
// left to the first item's read, which meets it again and reports it.
void skipByteOrderMark(ItemReader& reader, std::int32_t channel) {
    platform::File* const file = reader.fileOf(channel);
    if (file == nullptr) return;
    std::uint8_t start[3] = {};
    std::size_t got = 0;
    if (file->readAt(0, start, sizeof start, got) != platform::ReadFailure::None || got != sizeof start) return;
    if (start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF) reader.seek(channel, sizeof start);
}

}  // namespace

void readSetup(StepRunner& steps, ItemReader& reader, SetupData& setup) {
    constexpr std::int32_t channel = 1;
    steps.step(146, [&] {
        reader.open(kSetupFileName, channel);
        skipByteOrderMark(reader, channel);
    });
    steps.step(147, [&] { reader.readText(channel, setup.logPath); });
    steps.step(148, [&] { reader.readText(channel, setup.watchedCalls[0]); });
    steps.step(149, [&] { reader.readText(channel, setup.watchedCalls[1]); });
    steps.step(150, [&] { reader.readText(channel, setup.watchedCalls[2]); });
    steps.step(151, [&] { reader.readText(channel, setup.watchedCalls[3]); });
    steps.step(152, [&] { reader.readText(channel, setup.watchedCalls[4]); });
    steps.step(153, [&] { reader.readText(channel, setup.watchedCalls[5]); });
    steps.step(154, [&] { reader.close(channel); });
}

}  // namespace kestrel
