#include "input/ItemReader.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace kestrel {

namespace {

constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kEndMark = 26;
constexpr std::uint8_t kSpace = 32;
constexpr std::uint8_t kQuote = 34;
constexpr std::uint8_t kAmpersand = 38;
constexpr std::uint8_t kComma = 44;

constexpr bool isLineEnd(std::uint8_t b) { return b == kCr || b == kLf; }
constexpr bool isDecimalDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

ErrorNumber openError(platform::OpenFailure why) {
    switch (why) {
        case platform::OpenFailure::PathNotFound: return ErrorNumber::PathNotFound;
        case platform::OpenFailure::AccessDenied: return ErrorNumber::PermissionDenied;
        case platform::OpenFailure::DeviceUnavailable: return ErrorNumber::DeviceUnavailable;
        case platform::OpenFailure::NotDiskFile: return ErrorNumber::BadFileName;
        default: return ErrorNumber::FileNotFound;
    }
}

// Limits of a numeric item, whatever its value.
constexpr int kMaxStoredDigits = 256;
constexpr int kMaxExponentDigits = 18;
// Digits of a decimal item that take part in its value; later ones drop.
constexpr int kValueDigits = 17;

// What the scan of one numeric item found.
struct NumberScan {
    enum class Form { Decimal, Hex, Octal };
    Form form = Form::Decimal;
    bool negative = false;
    bool overflow = false;          // a digit limit was hit
    int storedDigits = 0;           // all forms; &H/&O keep leading zeros
    std::string digits;             // the first kValueDigits (all for &H/&O)
    std::int64_t decimalExponent = 0;
    bool exponentNegative = false;
    int exponentDigits = 0;
    std::int64_t exponentValue = 0;

    // Stores one significant digit; false when it would be one too many.
    bool store(std::uint8_t digit) {
        if (storedDigits == kMaxStoredDigits) {
            overflow = true;
            return false;
        }
        if (form != Form::Decimal || storedDigits < kValueDigits) digits.push_back(static_cast<char>(digit));
        ++storedDigits;
        return true;
    }
};

// Rounds to the nearest integer, an exact half to the even neighbour.
double roundHalfEven(double v) {
    double r = std::floor(v);
    double diff = v - r;  // exact: |v| is far below 2^52 here
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return r;
}

// The value of a scanned item, or false for Overflow.
bool numberValue(const NumberScan& scan, std::int16_t& value) {
    value = 0;
    if (scan.overflow) return false;
    if (scan.storedDigits == 0) return true;

    if (scan.form != NumberScan::Form::Decimal) {
        const bool hex = scan.form == NumberScan::Form::Hex;
        const auto count = scan.digits.size();
        if (hex && count > 16) return false;
        if (!hex && (count > 22 || (count == 22 && scan.digits[0] > '1'))) return false;
        std::uint64_t n = 0;
        for (char c : scan.digits) {
            unsigned d = (c >= '0' && c <= '9') ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
            n = n * (hex ? 16u : 8u) + d;
        }
        if (n > 65535) return false;
        value = static_cast<std::int16_t>(n >= 32768 ? static_cast<std::int64_t>(n) - 65536 : static_cast<std::int64_t>(n));
        return true;
    }

    // The number is d1.d2d3... times ten to the power e, with d1 not 0, so
    // it lies in [10^e, 10^(e+1)): from e = 5 up it overflows, from e = -2
    // down it rounds to 0. Only the exponents in between need the digits.
    const std::int64_t e = scan.exponentNegative ? scan.decimalExponent - scan.exponentValue
                                                 : scan.decimalExponent + scan.exponentValue;
    if (e >= 5) return false;
    if (e <= -2) return true;

    // No digit below the point (the usual SNR): the value is a whole number
    // below 10^5, which the conversion below would give exactly.
    const auto count = static_cast<std::int64_t>(scan.digits.size());
    if (count - 1 <= e) {
        std::int64_t whole = 0;
        for (char c : scan.digits) whole = whole * 10 + (c - '0');
        for (std::int64_t k = count - 1; k < e; ++k) whole *= 10;
        if (scan.negative) whole = -whole;
        if (whole < -32768 || whole > 32767) return false;
        value = static_cast<std::int16_t>(whole);
        return true;
    }

    std::string text;
    text.push_back(scan.digits[0]);
    if (scan.digits.size() > 1) {
        text.push_back('.');
        text.append(scan.digits, 1, std::string::npos);
    }
    text.push_back('e');
    text.append(std::to_string(e));
    double v = 0;
    // from_chars gives the correctly rounded (nearest) double.
    std::from_chars(text.data(), text.data() + text.size(), v);
    if (scan.negative) v = -v;
    const double r = roundHalfEven(v);
    if (r < -32768.0 || r > 32767.0) return false;
    value = static_cast<std::int16_t>(r);
    return true;
}

// The first comma, CR, LF or end mark in [p, end), or end: where the bytes
// of an unquoted item stop, for the buffered attempt and for the runs the
// byte-by-byte path takes at once alike. Letters and digits lie above the
// comma, the highest of these bytes, so eight buffered bytes at a time are
// tested for any byte below 45 (exact for the lowest such byte: a borrow
// only spreads upwards from a byte that is below 45 itself). A blank or
// quote inside the item is passed over.
const std::uint8_t* firstItemStop(const std::uint8_t* p, const std::uint8_t* end) {
    const auto stops = [](std::uint8_t b) { return b == kComma || b == kCr || b == kLf || b == kEndMark; };
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        while (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            const std::uint64_t below = (word - kOnes * (kComma + 1)) & ~word & (kOnes * 0x80);
            if (below == 0) {
                p += 8;
                continue;
            }
            p += std::countr_zero(below) / 8;
            if (stops(*p)) return p;
            ++p;
        }
    }
    while (p != end && (*p > kComma || !stops(*p))) ++p;
    return p;
}

}  // namespace

ItemReader::ItemReader(ErrorState& errors, platform::Files& files, std::size_t blockSize)
    : errors_(errors), files_(files), blockSize_(blockSize < 1 ? 1 : blockSize) {}

void ItemReader::open(const std::string& path, std::int32_t channel) {
    if (errors_.isPending()) return;
    if (channel < 1) {
        errors_.raiseError(ErrorNumber::BadFileNumber);
        return;
    }
    if (channels_.count(channel) != 0) {
        errors_.raiseError(ErrorNumber::FileAlreadyOpen);
        return;
    }
    platform::OpenFailure why = platform::OpenFailure::None;
    std::unique_ptr<platform::File> file = files_.openForReading(path, why);
    if (!file) {
        errors_.raiseError(openError(why));
        return;
    }
    Channel& ch = channels_[channel];
    ch.file = std::move(file);
    ch.buffer.resize(blockSize_);

    // The first byte is read at once (with the first block): a failure is
    // reported now, and an end mark in front makes the file used up before
    // anything is read. The position stays 0.
    std::size_t got = 0;
    const platform::ReadFailure failure = ch.file->readAt(0, ch.buffer.data(), ch.buffer.size(), got);
    if (failure != platform::ReadFailure::None) {
        raiseReadFailure(failure);
        return;
    }
    ch.bufferStart = 0;
    ch.bufferLength = got;
    if (observer_ != nullptr && got > 0) observer_->bytesRead(0, ch.buffer.data(), got);
    if (got > 0 && ch.buffer[0] == kEndMark) ch.endMet = true;
}

void ItemReader::close(std::int32_t channel) {
    if (errors_.isPending()) return;
    channels_.erase(channel);
    lastFoundChannel_ = nullptr;
}

void ItemReader::closeAll() {
    channels_.clear();
    lastFoundChannel_ = nullptr;
}

std::uint64_t ItemReader::positionInMap(std::int32_t channel) const {
    const auto it = channels_.find(channel);
    return it == channels_.end() ? 0 : it->second.position;
}

platform::File* ItemReader::fileOf(std::int32_t channel) const {
    const auto it = channels_.find(channel);
    return it == channels_.end() ? nullptr : it->second.file.get();
}

bool ItemReader::hasMetEnd(std::int32_t channel) const {
    const auto it = channels_.find(channel);
    return it != channels_.end() && it->second.endMet;
}

void ItemReader::seek(std::int32_t channel, std::uint64_t offset) {
    const auto it = channels_.find(channel);
    if (it == channels_.end()) return;
    Channel& ch = it->second;
    ch.position = offset;
    ch.bufferStart = offset;
    ch.bufferLength = 0;
    ch.endMet = false;
}

ItemReader::Channel* ItemReader::findChannelInMap(std::int32_t channel) {
    const auto it = channels_.find(channel);
    if (it == channels_.end()) return nullptr;
    lastFound_ = channel;
    lastFoundChannel_ = &it->second;
    return lastFoundChannel_;
}

bool ItemReader::atEndChecked(std::int32_t channel) {
    Channel* const found = findChannel(channel);
    if (found == nullptr) {
        // Nothing can be read from a channel that is not open: it counts as
        // used up, so a loop reading to the end cannot go round for ever.
        errors_.raiseError(ErrorNumber::BadFileNumber);
        return true;
    }
    Channel& ch = *found;
    if (ch.endMet) return true;
    // Unread buffered bytes lie below the file's size, so the operating
    // system need not be asked.
    if (hasUnreadBytes(ch)) return false;
    return ch.position >= ch.file->currentSize();
}

void ItemReader::raiseNotOpen() { errors_.raiseError(ErrorNumber::BadFileNumber); }

void ItemReader::raiseReadFailure(platform::ReadFailure why) {
    errors_.raiseError(why == platform::ReadFailure::AccessDenied ? ErrorNumber::PermissionDenied
                                                                 : ErrorNumber::PathFileAccessError);
}

ItemReader::Fetch ItemReader::refill(Channel& ch) {
    std::size_t got = 0;
    const platform::ReadFailure failure = ch.file->readAt(ch.position, ch.buffer.data(), ch.buffer.size(), got);
    ch.bufferStart = ch.position;
    ch.bufferLength = 0;
    if (failure != platform::ReadFailure::None) {
        raiseReadFailure(failure);
        return Fetch::Failure;
    }
    if (got == 0) {
        ch.endMet = true;
        return Fetch::End;
    }
    ch.bufferLength = got;
    if (observer_ != nullptr) observer_->bytesRead(ch.bufferStart, ch.buffer.data(), got);
    return Fetch::Byte;
}

ItemReader::Fetch ItemReader::fetch(Channel& ch, std::uint8_t& byte) {
    // Once a read has met the end, the channel stays there until it is
    // closed. Otherwise a record that the writer is still appending could
    // have its first items cut short and its later ones taken from bytes
    // appended meanwhile, which shifts every later record of the pass. The
    // end test is true in this state anyway, so no loop misses anything; the
    // next pass reads those bytes.
    if (ch.endMet) return Fetch::End;
    if (!hasUnreadBytes(ch)) {
        // Out of buffered bytes: always ask the file again, since another
        // program may have appended since the last block was read.
        const Fetch f = refill(ch);
        if (f != Fetch::Byte) return f;
    }
    byte = *nextByte(ch);
    if (byte == kEndMark) {
        // Never consumed: every later fetch meets it again.
        ch.endMet = true;
        return Fetch::End;
    }
    ++ch.position;
    ch.endMet = false;
    return Fetch::Byte;
}

bool ItemReader::finishLineEnd(Channel& ch, std::uint8_t first) {
    std::uint8_t b = 0;
    Fetch f = fetch(ch, b);
    if (f == Fetch::Failure) return false;
    if (f == Fetch::End) return true;
    if ((first == kCr && b == kLf) || (first == kLf && b == kCr)) {
        // Look one byte ahead so the end-met flag tells whether anything
        // follows this line end.
        f = fetch(ch, b);
        if (f == Fetch::Failure) return false;
        if (f == Fetch::Byte) putBack(ch);
        return true;
    }
    putBack(ch);  // begins the next item
    return true;
}

void ItemReader::readTextByByte(Channel& ch, std::string& target) {
    std::uint8_t b = 0;
    Fetch f;
    do {
        f = fetch(ch, b);
    } while (f == Fetch::Byte && (b == kSpace || b == kTab));
    if (f == Fetch::Failure) return;
    if (f == Fetch::End) {
        target.clear();
        errors_.raiseError(ErrorNumber::InputPastEnd);
        return;
    }

    std::string& text = item_;
    text.clear();
    if (b == kQuote) {
        for (;;) {
            f = fetch(ch, b);
            if (f != Fetch::Byte || b == kQuote) break;
            text.push_back(static_cast<char>(b));
        }
        if (f == Fetch::Failure) return;
        if (f == Fetch::Byte) {
            // After the closing quote: anything up to the separator is dropped.
            f = fetch(ch, b);
            while (f == Fetch::Byte && b != kComma && !isLineEnd(b)) f = fetch(ch, b);
            if (f == Fetch::Failure) return;
            if (f == Fetch::Byte && isLineEnd(b) && !finishLineEnd(ch, b)) return;
        }
    } else {
        while (f == Fetch::Byte && b != kComma && !isLineEnd(b)) {
            text.push_back(static_cast<char>(b));
            takeBufferedRun(ch, text);
            f = fetch(ch, b);
        }
        if (f == Fetch::Failure) return;
        std::size_t keep = text.size();
        while (keep > 0 && (text[keep - 1] == ' ' || text[keep - 1] == '\t')) --keep;
        text.resize(keep);
        if (f == Fetch::Byte && isLineEnd(b) && !finishLineEnd(ch, b)) return;
    }
    target.assign(text);
}

std::uint64_t ItemReader::positionAfterSeparator(const Channel& ch, const std::uint8_t* stop) const {
    const std::uint8_t* const base = ch.buffer.data();
    const std::uint8_t* const end = base + ch.bufferLength;
    const auto offsetOf = [&](const std::uint8_t* p) { return ch.bufferStart + static_cast<std::uint64_t>(p - base); };
    if (*stop == kComma) return offsetOf(stop + 1);
    // A line end: the byte after it decides whether it is a pair, and the
    // byte after a pair is looked at too (finishLineEnd), so both must be
    // buffered bytes other than the end mark.
    const std::uint8_t* const next = stop + 1;
    if (next == end || *next == kEndMark) return 0;
    const bool pair = (*stop == kCr && *next == kLf) || (*stop == kLf && *next == kCr);
    if (!pair) return offsetOf(next);
    const std::uint8_t* const after = next + 1;
    if (after == end || *after == kEndMark) return 0;
    return offsetOf(after);
}

bool ItemReader::readTextBuffered(Channel& ch, std::string& target) {
    if (ch.endMet || !hasUnreadBytes(ch)) return false;
    const std::uint8_t* const end = bufferEnd(ch);
    const std::uint8_t* first = nextByte(ch);
    while (first != end && (*first == kSpace || *first == kTab)) ++first;
    if (first == end || *first == kQuote) return false;
    const std::uint8_t* const stop = firstItemStop(first, end);
    if (stop == end || *stop == kEndMark) return false;
    const std::uint64_t next = positionAfterSeparator(ch, stop);
    if (next == 0) return false;
    const std::uint8_t* last = stop;
    while (last != first && (last[-1] == kSpace || last[-1] == kTab)) --last;
    // An item as long as the text it replaces (the calls, locators and
    // times of a log mostly are) is copied over it byte by byte, which
    // costs less for a few bytes than the library's copy.
    const auto length = static_cast<std::size_t>(last - first);
    if (length == target.size() && length <= 16) {
        for (std::size_t i = 0; i < length; ++i) target[i] = static_cast<char>(first[i]);
    } else {
        target.assign(reinterpret_cast<const char*>(first), length);
    }
    ch.position = next;
    return true;
}

bool ItemReader::readInteger16Buffered(Channel& ch, std::int16_t& target) {
    // Only an optional minus and one to four digits: no overflow is
    // possible, and leading zeros change nothing.
    if (ch.endMet || !hasUnreadBytes(ch)) return false;
    const std::uint8_t* const end = bufferEnd(ch);
    const std::uint8_t* p = nextByte(ch);
    while (p != end && *p == kSpace) ++p;  // a tab is not skipped
    if (p == end) return false;
    const bool negative = *p == '-';
    if (negative) ++p;
    const std::uint8_t* const digits = p;
    int value = 0;
    while (p != end && isDecimalDigit(*p) && p - digits < 5) value = value * 10 + (*p++ - '0');
    const auto count = p - digits;
    if (count == 0 || count > 4 || p == end || (*p != kComma && !isLineEnd(*p))) return false;
    const std::uint64_t next = positionAfterSeparator(ch, p);
    if (next == 0) return false;
    target = static_cast<std::int16_t>(negative ? -value : value);
    ch.position = next;
    return true;
}

void ItemReader::takeBufferedRun(Channel& ch, std::string& text) {
    // What fetching byte by byte would do for each of these bytes: none of
    // them ends the item, and none is the end mark.
    if (!hasUnreadBytes(ch)) return;
    const std::uint8_t* const first = nextByte(ch);
    const std::uint8_t* const stop = firstItemStop(first, bufferEnd(ch));
    text.append(reinterpret_cast<const char*>(first), static_cast<std::size_t>(stop - first));
    ch.position += static_cast<std::uint64_t>(stop - first);
}

bool ItemReader::consumeRestOfNumber(Channel& ch, Fetch f, std::uint8_t b) {
    for (;;) {
        if (f == Fetch::Failure) return false;
        if (f == Fetch::End || b == kComma) return true;
        if (isLineEnd(b)) return finishLineEnd(ch, b);
        if (b == kSpace) {
            do {
                f = fetch(ch, b);
            } while (f == Fetch::Byte && b == kSpace);
            if (f == Fetch::Failure) return false;
            if (f == Fetch::End || b == kComma) return true;
            if (isLineEnd(b)) return finishLineEnd(ch, b);
            putBack(ch);  // begins the next item
            return true;
        }
        f = fetch(ch, b);  // any other byte is dropped with the item
    }
}

void ItemReader::readInteger16ByByte(Channel& ch, std::int16_t& target) {
    std::uint8_t b = 0;
    Fetch f;
    do {
        f = fetch(ch, b);
    } while (f == Fetch::Byte && b == kSpace);  // a tab is not skipped
    if (f == Fetch::Failure) {
        target = 0;
        return;
    }
    if (f == Fetch::End) {
        target = 0;
        errors_.raiseError(ErrorNumber::InputPastEnd);
        return;
    }

    NumberScan scan;
    if (b == kAmpersand) {
        f = fetch(ch, b);
        if (f == Fetch::Byte && (b == 'H' || b == 'h' || b == 'O' || b == 'o')) {
            const bool hex = b == 'H' || b == 'h';
            scan.form = hex ? NumberScan::Form::Hex : NumberScan::Form::Octal;
            for (;;) {
                f = fetch(ch, b);
                if (f != Fetch::Byte) break;
                const bool digit = hex ? (isDecimalDigit(b) || ((b | 0x20) >= 'a' && (b | 0x20) <= 'f'))
                                       : (b >= '0' && b <= '7');
                if (!digit || !scan.store(b)) break;
            }
        }
    } else {
        enum class State { Start, Whole, Fraction, ExponentMark, Exponent };
        State state = State::Start;
        while (f == Fetch::Byte) {
            bool stop = false;
            if (b == '-' || b == '+') {
                if (state == State::Start) {
                    scan.negative = b == '-';
                    state = State::Whole;
                } else if (state == State::ExponentMark) {
                    scan.exponentNegative = b == '-';
                    state = State::Exponent;
                } else {
                    stop = true;
                }
            } else if (isDecimalDigit(b)) {
                if (state == State::Start || state == State::Whole) {
                    state = State::Whole;
                    if (b != '0' || scan.storedDigits > 0) {
                        if (!scan.store(b)) break;
                        if (scan.storedDigits > 1) ++scan.decimalExponent;
                    }
                } else if (state == State::Fraction) {
                    if (b == '0' && scan.storedDigits == 0) {
                        --scan.decimalExponent;
                    } else if (!scan.store(b)) {
                        break;
                    }
                } else {
                    state = State::Exponent;
                    if (b != '0' || scan.exponentDigits > 0) {
                        if (scan.exponentDigits == kMaxExponentDigits) {
                            scan.overflow = true;
                            break;
                        }
                        scan.exponentValue = scan.exponentValue * 10 + (b - '0');
                        ++scan.exponentDigits;
                    }
                }
            } else if (b == '.') {
                if (state == State::Start || state == State::Whole) {
                    if (scan.storedDigits == 0) scan.decimalExponent = -1;
                    state = State::Fraction;
                } else {
                    stop = true;
                }
            } else if (b == 'E' || b == 'e' || b == 'D' || b == 'd') {
                if (state == State::Start || state == State::Whole || state == State::Fraction) {
                    state = State::ExponentMark;
                } else {
                    stop = true;
                }
            } else {
                stop = true;
            }
            if (stop) break;
            f = fetch(ch, b);
        }
    }

    // The whole item and its separator go, also when a limit was hit.
    if (!consumeRestOfNumber(ch, f, b)) {
        target = 0;
        return;
    }
    std::int16_t value = 0;
    if (!numberValue(scan, value)) {
        target = 0;
        errors_.raiseError(ErrorNumber::Overflow);
        return;
    }
    target = value;
}

}  // namespace kestrel
