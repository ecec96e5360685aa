// The records the test writer appends to a spot log: every record and the
// header are exactly 32 bytes, so a write of whole records never straddles
// a 4096-byte page of the file.
#pragma once

#include <cstdio>
#include <string>

namespace kestrel::testing {

inline constexpr std::size_t kWriterRecordSize = 32;

inline std::string writerHeader() { return "head1,head2,head3,head4       \r\n"; }

inline std::string writerCall(int i) {
    char call[16];
    std::snprintf(call, sizeof call, "Q%05d", i % 100000);
    return call;
}
inline std::string writerTime(int i) {
    char time[8];
    std::snprintf(time, sizeof time, "%02d%02d", (i / 60) % 24, i % 60);
    return time;
}
inline int writerSnr(int i) { return i % 41 - 20; }
inline std::string writerSecondItem() { return "xxxxxxxxxxxxxx"; }

inline std::string writerRecord(int i) {
    char snr[8];
    std::snprintf(snr, sizeof snr, "%03d", writerSnr(i));
    return writerCall(i) + "," + writerSecondItem() + "," + writerTime(i) + "," + snr + "\r\n";
}

}  // namespace kestrel::testing
