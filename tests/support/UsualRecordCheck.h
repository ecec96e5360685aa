// takeUsualRecord against the item reader it stands for: the unit test's
// and the fuzz target's one check. No GoogleTest here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ErrorState.h"
#include "input/ItemReader.h"
#include "input/UsualRecord.h"
#include "tests/support/MemoryFiles.h"

namespace kestrel::testing {

// When takeUsualRecord takes the record at the start of `bytes`, reading
// it with the plain reader (a byte per read) must give the same four items,
// raise nothing, stop `length` bytes on, and leave the end test false.
// Returns what differs, or "" (also when the record is not taken).
inline std::string usualRecordDifference(const std::string& bytes, bool* taken = nullptr) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
    UsualRecord usual;
    const bool took = takeUsualRecord(first, first + bytes.size(), usual);
    if (taken != nullptr) *taken = took;
    if (!took) return "";

    MemoryFiles files;
    files.add("log", bytes);
    ErrorState errors;
    ItemReader reader(errors, files, 1);
    reader.open("log", 1);
    std::string call, second, time;
    std::int16_t snr = 0;
    reader.readText(1, call);
    reader.readText(1, second);
    reader.readText(1, time);
    reader.readInteger16(1, snr);
    if (errors.isPending()) return "the reader raised " + std::to_string(errors.pendingError());
    if (call != usual.call) return "call " + call + " / " + std::string(usual.call);
    if (second != usual.secondItem) return "second item " + second + " / " + std::string(usual.secondItem);
    if (time != usual.time) return "time " + time + " / " + std::string(usual.time);
    if (snr != usual.snr) return "snr " + std::to_string(snr) + " / " + std::to_string(usual.snr);
    if (reader.position(1) != usual.length) {
        return "length " + std::to_string(reader.position(1)) + " / " + std::to_string(usual.length);
    }
    if (reader.hasMetEnd(1) || reader.atEnd(1)) return "the reader met the end";
    const bool fourDigits = time.size() == 4 && time.find_first_not_of("0123456789") == std::string::npos;
    if (usual.fourDigitTime != (fourDigits ? std::stoi(time) : -1)) return "four-digit time " + std::to_string(usual.fourDigitTime);
    return "";
}

// takeCommonRecord against takeUsualRecord on `bytes` followed by blanks up
// to 64 bytes (takeCommonRecord wants 64): when it takes the record, so must
// takeUsualRecord, with the same call, time, SNR and length. With `texts`,
// takeCommonRecord looks the SNR up there (the caller keeps them from case
// to case, so that texts met before are found). Returns what differs, or "".
inline std::string commonRecordDifference(const std::string& bytes, bool* taken = nullptr, SnrTexts* texts = nullptr) {
    std::string padded = bytes;
    if (padded.size() < 64) padded.append(64 - padded.size(), ' ');
    const auto* first = reinterpret_cast<const std::uint8_t*>(padded.data());
    const auto* end = first + padded.size();
    CommonRecord common;
    const bool took = texts != nullptr ? takeCommonRecord(first, end, common, *texts) : takeCommonRecord(first, end, common);
    if (taken != nullptr) *taken = took;
    if (!took) return "";
    UsualRecord usual;
    if (!takeUsualRecord(first, end, usual)) return "not a record of the usual shape";
    const std::string_view call(padded.data(), common.callLength);
    const std::string_view time(padded.data() + common.timeOffset, 4);
    if (call != usual.call) return "call " + std::string(usual.call) + " / " + std::string(call);
    if (time != usual.time) return "time " + std::string(usual.time) + " / " + std::string(time);
    if (common.fourDigitTime != usual.fourDigitTime) return "four-digit time " + std::to_string(usual.fourDigitTime) + " / " + std::to_string(common.fourDigitTime);
    if (common.snr != usual.snr) return "snr " + std::to_string(usual.snr) + " / " + std::to_string(common.snr);
    if (common.length != usual.length) return "length " + std::to_string(usual.length) + " / " + std::to_string(common.length);
    return "";
}

}  // namespace kestrel::testing
