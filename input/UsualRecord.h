// UsualRecord: a spot-log record of the usual shape, taken from buffered
// bytes in one step instead of item by item.
//
// The usual shape is what a decoder writes, such as Q4TQE,FN42,1234,-15
// and a line end: three unquoted text items whose bytes all lie above the
// comma (45 to 255: no blank, tab, quote, comma, line end, end mark or
// other control code among them), the call of 1 to 16 bytes, then an SNR of
// an optional minus and 1 to 4 digits, then a line end (CR, LF, CR LF or LF
// CR), then at least one more byte that is not the end mark. All of it must
// lie within the bytes given and within 64 bytes of the record's start.
//
// Contract: takeUsualRecord returns true only when reading the record with
// ItemReader (readText three times, then readInteger16, from the same
// position) would give exactly these four items, raise no error, leave the
// end-met flag clear and stop exactly `length` bytes on. For anything else
// it returns false and the caller reads the record the plain way.
// tests/input/UsualRecordTest.cpp holds it to that against the reader, and
// the refresh pass's differential test and fuzz targets against the plain
// pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrel {

struct UsualRecord {
    std::string_view call;
    std::string_view secondItem;
    std::string_view time;
    // The time's value as a number of four digits (HHMM, 0 to 9999) when it
    // is four digits; -1 otherwise.
    std::int32_t fourDigitTime = -1;
    std::int16_t snr = 0;
    std::uint32_t length = 0;  // bytes of the record and its line end
};

inline constexpr std::size_t kLongestUsualCall = 16;

bool takeUsualRecord(const std::uint8_t* first, const std::uint8_t* end, UsualRecord& record);

// Bit i set when first[i] is 44 (comma) or below: the bytes at which an
// unquoted item can stop, and every byte a usual record's items may not
// hold. Reads 64 bytes (SSE2 on x86-64, eight bytes at a time elsewhere).
std::uint64_t lowByteMask64(const std::uint8_t* first);

}  // namespace kestrel
