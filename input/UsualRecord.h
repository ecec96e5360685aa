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

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <bit>
#include <cstring>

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

inline bool takeUsualRecord(const std::uint8_t* first, const std::uint8_t* end, UsualRecord& record);

// A record of the usual shape that is also of the commonest one, a time of
// four digits and a line end within the record's first 32 bytes, taken in
// fewer steps: only what plotting it needs.
struct CommonRecord {
    std::uint32_t callLength = 0;  // the call is the record's first bytes
    std::uint32_t timeOffset = 0;  // where the time's four digits start
    std::int32_t fourDigitTime = 0;
    std::int16_t snr = 0;
    std::uint32_t length = 0;  // bytes of the record and its line end
};
// Contract: true only when takeUsualRecord takes the record at `first`
// with these items (its call, its time, fourDigitTime, snr, length); false
// for a record that takeUsualRecord may still take. Reads 64 bytes from
// `first`, so false when fewer are there.
class SnrTexts;
inline bool takeCommonRecord(const std::uint8_t* first, const std::uint8_t* end, CommonRecord& record);
// The same, looking the SNR's text up among those met before; and that
// with 64 bytes known to be there from `first`.
inline bool takeCommonRecord(const std::uint8_t* first, const std::uint8_t* end, CommonRecord& record, SnrTexts& texts);
inline bool takeCommonRecord64(const std::uint8_t* first, CommonRecord& record, SnrTexts& texts);

// The values of SNR texts of 1 to 4 bytes met before, by their bytes: a
// log's SNRs are a few dozen texts, and looking one up costs less than
// reading its digits. A text is added only once its digits were read, so a
// text found is one that reads as that value. The key is the word of the
// four bytes before the line end with the bytes before the text cleared
// (never 0: a text's bytes lie above the comma).
class SnrTexts {
public:
    bool find(std::uint32_t key, std::int16_t& snr) const {
        const Entry& entry = entries_[slot(key)];
        if (entry.key != key) return false;
        snr = entry.snr;
        return true;
    }
    void add(std::uint32_t key, std::int16_t snr) { entries_[slot(key)] = Entry{key, snr}; }

private:
    static std::size_t slot(std::uint32_t key) { return (key * 0x9E3779B1u) >> 24; }
    struct Entry {
        std::uint32_t key = 0;
        std::int16_t snr = 0;
    };
    std::array<Entry, 256> entries_{};
};

// Bit i set when first[i] is 44 (comma) or below: the bytes at which an
// unquoted item can stop, and every byte a usual record's items may not
// hold. Reads 64 bytes (SSE2 on x86-64, eight bytes at a time elsewhere).
inline std::uint64_t lowByteMask64(const std::uint8_t* first);
// The same for 32 bytes, in the low half.
inline std::uint64_t lowByteMask32(const std::uint8_t* first);

// Both inline: a pass calls them for every record.
namespace usual_record_detail {

constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kEndMark = 26;
constexpr std::uint8_t kComma = 44;

inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The low `count` bytes (0 to 4) of a word loaded little-endian are
// discarded: the digits of an SNR stand at the top of the four bytes that
// end before its line end.
constexpr std::uint32_t topBytes(std::uint32_t count) {
    return count >= 4 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> (8 * count));
}
// The same from a table, for a count of 0 to 5 (5 as 4).
inline std::uint32_t topBytesUpTo5(std::uint32_t count) {
    static constexpr std::uint32_t kMasks[6] = {0, 0xFF000000u, 0xFFFF0000u, 0xFFFFFF00u, 0xFFFFFFFFu, 0xFFFFFFFFu};
    return kMasks[count];
}

// Whether every byte that `keep` selects of `word` is a digit once XORed
// with '0' (0 to 9 then), and the value of those bytes read as a decimal
// number, the lowest byte the first digit. Bytes outside `keep` count as
// leading zeros.
inline bool digitsValue(std::uint32_t word, std::uint32_t keep, std::uint32_t& value) {
    const std::uint32_t d = (word ^ 0x30303030u) & keep;
    // A byte is 0 to 9 when its high nibble is clear and adding 6 keeps it
    // below 16 (no carry leaves a byte: each is at most 15 then).
    if ((d & 0xF0F0F0F0u) != 0 || ((d + 0x06060606u) & 0xF0F0F0F0u) != 0) return false;
    const std::uint32_t pairs = (d * 10 + (d >> 8)) & 0x00FF00FFu;  // two-digit numbers in bytes 0 and 2
    value = (pairs * 100 + (pairs >> 16)) & 0xFFFFu;
    return true;
}

}  // namespace usual_record_detail

inline std::uint64_t lowByteMask64(const std::uint8_t* first) {
    return lowByteMask32(first) | (lowByteMask32(first + 32) << 32);
}

inline std::uint64_t lowByteMask32(const std::uint8_t* first) {
    using namespace usual_record_detail;
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
    // The compiler's vectors (no intrinsics header): an unsigned compare of
    // sixteen bytes at a time, then their top bits gathered (pmovmskb).
    using Bytes = unsigned char __attribute__((vector_size(16)));
    using SignedBytes = char __attribute__((vector_size(16)));
    std::uint64_t mask = 0;
    for (int i = 0; i < 2; ++i) {
        Bytes bytes;
        std::memcpy(&bytes, first + 16 * i, sizeof bytes);
        const auto low = bytes <= kComma;
        const auto bits = static_cast<std::uint32_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<SignedBytes>(low)));
        mask |= std::uint64_t{bits & 0xFFFFu} << (16 * i);
    }
    return mask;
#else
    // Eight bytes at a time: for a byte below 128, adding 83 sets its top
    // bit exactly when it is 45 or more (no carry crosses into the next
    // byte); a byte of 128 or more has the bit already. The top bits of the
    // bytes at 44 or below are then gathered into one byte by a multiply.
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t word = 0;
        std::memcpy(&word, first + 8 * i, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        const std::uint64_t atLeast45 = ((word & ~kHigh) + 0x5353535353535353ULL) | word;
        const std::uint64_t low = (~atLeast45 & kHigh) >> 7;
        mask |= ((low * 0x0102040810204080ULL) >> 56) << (8 * i);
    }
    return mask;
#endif
}

inline bool takeUsualRecord(const std::uint8_t* first, const std::uint8_t* end, UsualRecord& record) {
    using namespace usual_record_detail;
    const std::size_t available = static_cast<std::size_t>(end - first);
    std::uint64_t stops = 0;
    if (available >= 64) {
        // The first 32 bytes hold the usual record and the byte after it;
        // the other 32 are looked at only when they do not.
        stops = lowByteMask32(first);
        std::uint64_t fifth = stops;  // the fifth stop and beyond
        for (int i = 0; i < 4; ++i) fifth &= fifth - 1;
        if (fifth == 0) stops |= lowByteMask32(first + 32) << 32;
    } else {
        for (std::size_t i = 0; i < available; ++i) {
            if (first[i] <= kComma) stops |= std::uint64_t{1} << i;
        }
    }
    // The first four stops: three commas and a line end. A missing stop
    // counts as 64, which fails every test below.
    const auto next = [&stops]() {
        const auto at = static_cast<std::uint32_t>(std::countr_zero(stops));
        stops &= stops - 1;
        return at;
    };
    const std::uint32_t afterCall = next();
    if (afterCall - 1 >= kLongestUsualCall || first[afterCall] != kComma) return false;  // 1 to 16 bytes
    const std::uint32_t afterSecond = next();
    if (afterSecond >= 64 || first[afterSecond] != kComma) return false;
    const std::uint32_t afterTime = next();
    if (afterTime >= 64 || first[afterTime] != kComma) return false;
    const std::uint32_t lineEnd = next();
    if (lineEnd >= 64) return false;
    const std::uint8_t endByte = first[lineEnd];
    if (endByte != kCr && endByte != kLf) return false;

    // The SNR: an optional minus and 1 to 4 digits, the digits the top
    // bytes of the four that end before the line end (the record has at
    // least six bytes before it).
    const std::uint32_t snrStart = afterTime + 1;
    const bool negative = first[snrStart] == '-';
    const std::uint32_t digitCount = lineEnd - snrStart - (negative ? 1u : 0u);
    if (digitCount - 1 >= 4) return false;
    std::uint32_t magnitude = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (!digitsValue(load32(first + lineEnd - 4), topBytes(digitCount), magnitude)) return false;
    } else {
        for (std::uint32_t i = lineEnd - digitCount; i < lineEnd; ++i) {
            if (first[i] < '0' || first[i] > '9') return false;
            magnitude = magnitude * 10 + (first[i] - '0');
        }
    }

    // The line end, a pair taken together, and the byte after it, which the
    // reader looks at: it must be there and not the end mark.
    std::uint32_t after = lineEnd + 1;
    if (after >= available) return false;
    if (first[after] == (endByte == kCr ? kLf : kCr)) {
        ++after;
        if (after >= available) return false;
    }
    if (first[after] == kEndMark) return false;

    const auto text = [first](std::uint32_t from, std::uint32_t to) {
        return std::string_view(reinterpret_cast<const char*>(first) + from, to - from);
    };
    record.call = text(0, afterCall);
    record.secondItem = text(afterCall + 1, afterSecond);
    record.time = text(afterSecond + 1, afterTime);
    record.fourDigitTime = -1;
    std::uint32_t time = 0;
    if (afterTime - afterSecond == 5 && std::endian::native == std::endian::little &&
        digitsValue(load32(first + afterSecond + 1), 0xFFFFFFFFu, time)) {
        record.fourDigitTime = static_cast<std::int32_t>(time);
    }
    record.snr = static_cast<std::int16_t>(negative ? -static_cast<std::int32_t>(magnitude) : static_cast<std::int32_t>(magnitude));
    record.length = after;
    return true;
}

namespace usual_record_detail {

// takeCommonRecord with 64 bytes from `first`, `texts` (may be null) to
// look the SNR up in.
[[gnu::always_inline]] inline bool takeCommonRecordWith(const std::uint8_t* first, CommonRecord& record, SnrTexts* texts) {
    // The digits are read as words loaded little-endian.
    if constexpr (std::endian::native != std::endian::little) return false;
    // The first four stops among the first 32 bytes; a missing one is 40 or
    // more. Four stand-in stops from bit 40 keep the word from running out,
    // so no count of zeros meets an empty word, and lie so far past the 32
    // that a missing stop fails the tests of lengths below on its own.
    std::uint64_t stops = lowByteMask32(first) | (std::uint64_t{0xF} << 40);
    const auto afterCall = static_cast<std::uint32_t>(__builtin_ctzll(stops));
    stops &= stops - 1;
    const auto afterSecond = static_cast<std::uint32_t>(__builtin_ctzll(stops));
    stops &= stops - 1;
    const auto afterTime = static_cast<std::uint32_t>(__builtin_ctzll(stops));
    stops &= stops - 1;
    const auto lineEnd = static_cast<std::uint32_t>(__builtin_ctzll(stops));
    // The call 1 to 16 bytes, the time four, the SNR 1 to 5: then the line
    // end lies among the 32 bytes (a time after the 31st byte would end at
    // a stand-in, 40 or more), and the pair and the byte after it among the
    // 64. Commas and a line end where the usual shape has them.
    if (afterCall - 1 >= kLongestUsualCall || afterTime - afterSecond != 5 || lineEnd - afterTime - 2 >= 5) return false;
    if (first[afterCall] != kComma || first[afterSecond] != kComma || first[afterTime] != kComma) return false;
    // The line end's byte and the next two, the lowest first.
    const std::uint32_t ends = load32(first + lineEnd);
    const std::uint32_t endByte = ends & 0xFFu;
    if (((std::uint64_t{1} << kCr | std::uint64_t{1} << kLf) >> endByte & 1) == 0) return false;
    std::uint32_t time = 0;
    if (!digitsValue(load32(first + afterSecond + 1), 0xFFFFFFFFu, time)) return false;
    // The SNR: an optional minus and 1 to 4 digits.
    const std::uint32_t textLength = lineEnd - afterTime - 1;  // 1 to 5
    const std::uint32_t before = load32(first + lineEnd - 4);
    const std::uint32_t key = before & topBytesUpTo5(textLength);
    std::int16_t snr = 0;
    if (texts == nullptr || textLength > 4 || !texts->find(key, snr)) {
        const std::uint32_t negative = first[afterTime + 1] == '-' ? 1u : 0u;
        const std::uint32_t digitCount = textLength - negative;
        std::uint32_t magnitude = 0;
        if (digitCount - 1 >= 4 || !digitsValue(before, topBytesUpTo5(digitCount), magnitude)) return false;
        const auto value = static_cast<std::int32_t>(magnitude);
        snr = static_cast<std::int16_t>(negative != 0 ? -value : value);
        if (texts != nullptr && textLength <= 4) texts->add(key, snr);
    }
    // The other byte of a line end pair (CR LF, LF CR), then the byte
    // after, not the end mark.
    constexpr std::uint32_t kCrLf = std::uint32_t{kCr} | std::uint32_t{kLf} << 8;
    constexpr std::uint32_t kLfCr = std::uint32_t{kLf} | std::uint32_t{kCr} << 8;
    const std::uint32_t pair = ((ends & 0xFFFFu) == kCrLf) | ((ends & 0xFFFFu) == kLfCr);
    const std::uint32_t after = lineEnd + 1 + pair;
    if (((ends >> (8 * (1 + pair))) & 0xFFu) == kEndMark) return false;
    record.callLength = afterCall;
    record.timeOffset = afterSecond + 1;
    record.fourDigitTime = static_cast<std::int32_t>(time);
    record.snr = snr;
    record.length = after;
    return true;
}

}  // namespace usual_record_detail

inline bool takeCommonRecord(const std::uint8_t* first, const std::uint8_t* end, CommonRecord& record) {
    return end - first >= 64 && usual_record_detail::takeCommonRecordWith(first, record, nullptr);
}

inline bool takeCommonRecord(const std::uint8_t* first, const std::uint8_t* end, CommonRecord& record, SnrTexts& texts) {
    return end - first >= 64 && usual_record_detail::takeCommonRecordWith(first, record, &texts);
}

inline bool takeCommonRecord64(const std::uint8_t* first, CommonRecord& record, SnrTexts& texts) {
    return usual_record_detail::takeCommonRecordWith(first, record, &texts);
}

}  // namespace kestrel
