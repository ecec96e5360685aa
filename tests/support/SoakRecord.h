// The records the soak writer appends, numbered from 1. Their lengths vary
// (the second item is empty for every fifth record, the SNR has one to three
// characters with or without a minus), so cuts fall everywhere in a record.
#pragma once

#include <cstdio>
#include <string>

namespace kestrel::testing {

struct SoakItems {
    std::string call;
    std::string secondItem;
    std::string time;
    std::string snr;
};

inline SoakItems soakItems(long i) {
    char time[8];
    std::snprintf(time, sizeof time, "%02ld%02ld", (i / 60) % 24, i % 60);
    return {"Q" + std::to_string(i), std::string(static_cast<std::size_t>(i % 5), 'x'), time,
            std::to_string(i % 61 - 30)};
}

inline std::string soakRecord(long i) {
    const SoakItems r = soakItems(i);
    return r.call + "," + r.secondItem + "," + r.time + "," + r.snr + "\r\n";
}

inline std::string soakHeader() { return "h1,h2,h3,h4\r\n"; }

}  // namespace kestrel::testing
