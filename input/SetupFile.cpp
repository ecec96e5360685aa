/*
 * Reads the setup items in file order, each as its own numbered step. Nothing in the file names an
 * item: each readText takes the next one, so swapping two steps would swap their values.
 */
#include "input/SetupFile.h"

namespace kestrel {

void readSetup(StepRunner& steps, ItemReader& reader, SetupData& setup) {
    constexpr std::int32_t channel = 1;
    steps.step(146, [&] { reader.open(kSetupFileName, channel); });
    steps.step(147, [&] { reader.readText(channel, setup.logPath); });
    steps.step(148, [&] { reader.readText(channel, setup.watchedCalls[0]); });
    steps.step(149, [&] { reader.readText(channel, setup.watchedCalls[1]); });
    steps.step(150, [&] { reader.readText(channel, setup.watchedCalls[2]); });
    steps.step(151, [&] { reader.readText(channel, setup.watchedCalls[3]); });
    steps.step(152, [&] { reader.readText(channel, setup.watchedCalls[4]); });
    steps.step(153, [&] { reader.readText(channel, setup.watchedCalls[5]); });
    // Frees channel 1 for the spot log, whose open would otherwise raise 55.
    steps.step(154, [&] { reader.close(channel); });
}

}  // namespace kestrel
