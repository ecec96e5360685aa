// takeUsualRecord against the item reader on arbitrary bytes: whenever it
// takes a record, the plain reader must read the same four items from the
// same bytes, raise nothing, and stop where it says; and takeCommonRecord
// against takeUsualRecord (tests/support/UsualRecordCheck.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/UsualRecordCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string difference = kestrel::testing::usualRecordDifference(bytes);
    if (difference.empty()) difference = kestrel::testing::commonRecordDifference(bytes);
    if (!difference.empty()) {
        std::fprintf(stderr, "usual record read otherwise than the reader reads it: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
