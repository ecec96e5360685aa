// The spot log: the file another program keeps appending a line to for
// every station it hears.
//
// readSpotLog opens the log named by the setup file on channel 1, reads and
// discards its four header items, then reads it record by record to the end,
// handing each record to `plot` before the next one is read. The end test
// before every record sees the file's size at that moment, so records
// appended meanwhile are read in the same pass; a record still being written
// gives a cut-short record (its missing items report 62) and ends the loop.
// A log that cannot be opened reports at the open, then 52 at the header and
// at the end test, and hands on no record; the next pass opens it anew.
//
// One SpotRecord and one header live for the whole run: a field that a read
// statement does not reach keeps the value of the record read before, which
// may be the last record of the previous pass.
//
// The channel stays open when this returns; the main loop closes it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/StepRunner.h"
#include "input/ItemReader.h"
#include "input/SetupFile.h"

namespace kestrel {

struct SpotRecord {
    std::string call;
    std::string secondItem;  // read, never used
    std::string time;
    std::int16_t snr = 0;

    bool operator==(const SpotRecord&) const = default;
};

// Read and discarded, but kept for the run like every other state.
struct SpotLogHeader {
    std::array<std::string, 4> items;

    bool operator==(const SpotLogHeader&) const = default;
};

inline constexpr std::int32_t kSpotLogChannel = 1;

// Statements 239 to 242; plot runs after each record is read (after step
// 242), before the next end test. The three parts below, in order.
void readSpotLog(StepRunner& steps, ItemReader& reader, const SetupData& setup, SpotLogHeader& header,
                 SpotRecord& record, const std::function<void()>& plot);

// Statement 239: opens the log named by the setup file on channel 1.
void openSpotLog(StepRunner& steps, ItemReader& reader, const SetupData& setup);
// Statement 240: the four header items, read and kept.
void readSpotLogHeader(StepRunner& steps, ItemReader& reader, SpotLogHeader& header);
// Statements 241 and 242: the records from where the channel stands to the end.
// `takeUsual`, when given, runs before every end test: a fast path that may
// read and plot records of the usual shape itself, each exactly as one turn
// of this loop would, and leaves the rest to the loop (app/UsualRecords.h).
void readSpotRecords(StepRunner& steps, ItemReader& reader, SpotRecord& record, const std::function<void()>& plot,
                     const std::function<void()>& takeUsual = {});

}  // namespace kestrel
