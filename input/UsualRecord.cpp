#include "input/UsualRecord.h"

#include <bit>
#include <cstring>


namespace kestrel {

namespace {

constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kEndMark = 26;
constexpr std::uint8_t kComma = 44;

std::uint32_t load32(const std::uint8_t* p) {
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

// Whether every byte that `keep` selects of `word` is a digit once XORed
// with '0' (0 to 9 then), and the value of those bytes read as a decimal
// number, the lowest byte the first digit. Bytes outside `keep` count as
// leading zeros.
bool digitsValue(std::uint32_t word, std::uint32_t keep, std::uint32_t& value) {
    const std::uint32_t d = (word ^ 0x30303030u) & keep;
    // A byte is 0 to 9 when its high nibble is clear and adding 6 keeps it
    // below 16 (no carry leaves a byte: each is at most 15 then).
    if ((d & 0xF0F0F0F0u) != 0 || ((d + 0x06060606u) & 0xF0F0F0F0u) != 0) return false;
    const std::uint32_t pairs = (d * 10 + (d >> 8)) & 0x00FF00FFu;  // two-digit numbers in bytes 0 and 2
    value = (pairs * 100 + (pairs >> 16)) & 0xFFFFu;
    return true;
}

}  // namespace

std::uint64_t lowByteMask64(const std::uint8_t* first) {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
    // The compiler's vectors (no intrinsics header): an unsigned compare of
    // sixteen bytes at a time, then their top bits gathered (pmovmskb).
    using Bytes = unsigned char __attribute__((vector_size(16)));
    using SignedBytes = char __attribute__((vector_size(16)));
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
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
    for (int i = 0; i < 8; ++i) {
        std::uint64_t word = 0;
        std::memcpy(&word, first + 8 * i, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
        const std::uint64_t atLeast45 = ((word & ~kHigh) + 0x5353535353535353ULL) | word;
        const std::uint64_t low = (~atLeast45 & kHigh) >> 7;
        mask |= ((low * 0x0102040810204080ULL) >> 56) << (8 * i);
    }
    return mask;
#endif
}

bool takeUsualRecord(const std::uint8_t* first, const std::uint8_t* end, UsualRecord& record) {
    const std::size_t available = static_cast<std::size_t>(end - first);
    std::uint64_t stops = 0;
    if (available >= 64) {
        stops = lowByteMask64(first);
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

}  // namespace kestrel
