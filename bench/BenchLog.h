// BenchLog: deterministic spot logs of any length for the benchmarks.
//
// A log is a header line and `records` lines such as "Q4TQE,FN42,1234,-15",
// each ending in CR LF as the decoder writes them (about 21 bytes a record).
// The calls come from a pool of `distinctCalls` other calls (Q, a digit and
// three letters) plus the six watched calls of benchSetupText; one record in
// ten is a watched call, and one in a hundred has an SNR of -30 to -38, so
// its pixel lands on the text rows of the others list. Times run through
// the day in file order. The same arguments always give the same bytes, on
// any platform.
#pragma once

#include <cstdint>
#include <string>

namespace kestrel::bench {

struct LogShape {
    std::uint64_t records = 0;
    std::uint32_t distinctCalls = 3000;
    std::uint64_t seed = 1;
};

// The setup file for a log at `logPath`, watching the six calls the
// generated logs use.
std::string benchSetupText(const std::string& logPath);

// Writes the log to `path` (replacing it); false when it cannot be written.
bool writeBenchLog(const std::string& path, const LogShape& shape);

// Appends `count` more records to the log at `path`, as a decoder goes on
// writing; `seed` picks them.
bool appendBenchRecords(const std::string& path, std::uint32_t count, std::uint64_t seed);

// Changes one letter of a call in the middle of the log at `path`, in place
// (the size stays), as an editor might: back and forth on every call.
bool rewriteBenchLogMiddle(const std::string& path);

}  // namespace kestrel::bench
