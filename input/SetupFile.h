// The setup file: which spot log to show and which six calls to watch.
//
// readSetup reads "KestrelUS003.set" from the current directory afresh on
// every refresh pass: seven text items (the log path, then watched calls 1 to
// 6), each its own statement, so a failing read does not skip the later ones
// once its report has been answered. A field whose read fails without
// assigning it keeps the value of the previous pass; a missing item (62)
// leaves its field empty. Anything after the seventh item is never read.
// The file is open only from statement 146 to statement 154. A UTF-8 byte
// order mark at the very start of the file is not part of the first item.
#pragma once

#include <array>
#include <string>

#include "core/StepRunner.h"
#include "input/ItemReader.h"

namespace kestrel {

inline constexpr const char* kSetupFileName = "KestrelUS003.set";

struct SetupData {
    std::string logPath;
    std::array<std::string, 6> watchedCalls;  // watchedCalls[0] is watched call 1

    bool operator==(const SetupData&) const = default;
};

// Statements 146 to 154, on channel 1, which it leaves closed.
void readSetup(StepRunner& steps, ItemReader& reader, SetupData& setup);

}  // namespace kestrel
