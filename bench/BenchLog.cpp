/*
 * Generates a spot log for the benchmark, then grows it or changes one byte in its middle, so a
 * reader can meet a new, a longer and an altered file. In writeBenchLog one generator first picks
 * the pool of calls and then fills the records, so adding or moving a draw changes what follows
 * it. The setup text lists the same watched calls that about one record in ten uses.
 */
#include "bench/BenchLog.h"

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace kestrel::bench {

namespace {

// The draws below(6) index this array, so its size and theirs must change together.
constexpr std::array<const char*, 6> kWatched{"Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q5EEE", "Q6FFF"};

// Calls of the form Q, digit, three letters: 10 * 26^3 of them.
constexpr std::uint32_t kCallSpace = 10 * 26 * 26 * 26;
// Coprime with kCallSpace, so stepping by it visits every call once.
constexpr std::uint32_t kCallStride = 7919;

// splitmix64: small, fast and the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }

private:
    std::uint64_t state_;
};

// Reads the index as a mixed-radix number, the digit lowest and then the letters from the right:
// 7919 leaves digit 9 and 791, which gives L, E, B, so "Q9BEL". Different indexes below kCallSpace
// give different calls.
std::string callAt(std::uint32_t index) {
    std::string call = "Q0AAA";
    call[1] = static_cast<char>('0' + index % 10);
    index /= 10;
    for (int i = 4; i >= 2; --i) {
        call[static_cast<std::size_t>(i)] = static_cast<char>('A' + index % 26);
        index /= 26;
    }
    return call;
}

bool isWatched(const std::string& call) {
    for (const char* w : kWatched) {
        if (call == w) return true;
    }
    return false;
}

// Walks the call space from a random start, so no call repeats and no set of used calls is needed.
// Watched calls are skipped; a count above 175,754 (175,760 less the six) returns just those.
std::vector<std::string> otherCalls(std::uint32_t count, Random& random) {
    std::vector<std::string> calls;
    calls.reserve(count);
    std::uint32_t index = random.below(kCallSpace);
    for (std::uint32_t visited = 0; calls.size() < count && visited < kCallSpace; ++visited) {
        std::string call = callAt(index);
        if (!isWatched(call)) calls.push_back(std::move(call));
        index = static_cast<std::uint32_t>((index + std::uint64_t{kCallStride}) % kCallSpace);
    }
    return calls;
}

}  // namespace

std::string benchSetupText(const std::string& logPath) {
    std::string text = logPath + "\r\n";
    for (const char* w : kWatched) text.append(w).append("\r\n");
    return text;
}

bool writeBenchLog(const std::string& path, const LogShape& shape) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    Random random(shape.seed);
    const std::vector<std::string> pool = otherCalls(shape.distinctCalls, random);

    std::string out = "Call,Locator,Time,SNR\r\n";
    out.reserve(1 << 20);
    char line[64];
    for (std::uint64_t i = 0; i < shape.records; ++i) {
        // The empty test comes before the pool draw, since below(0) would divide by zero.
        const std::string& call = (random.below(10) == 0 || pool.empty()) ? std::string(kWatched[random.below(6)])
                                                                           : pool[random.below(static_cast<std::uint32_t>(pool.size()))];
        // One record in a hundred falls in -38 to -30, the others in -24 to 20.
        const int snr = random.below(100) == 0 ? -30 - static_cast<int>(random.below(9))
                                               : -24 + static_cast<int>(random.below(45));
        // Spreads the records in time order over one day: of 2880 records, number 1000 gets minute
        // 500, written 0820. As i stays below records, the minute stays below 1440.
        const std::uint64_t minute = shape.records == 0 ? 0 : i * 1440 / shape.records;
        const char locator[5] = {static_cast<char>('A' + random.below(18)), static_cast<char>('A' + random.below(18)),
                                 static_cast<char>('0' + random.below(10)), static_cast<char>('0' + random.below(10)), 0};
        const int n = std::snprintf(line, sizeof line, "%s,%s,%02u%02u,%d\r\n", call.c_str(), locator,
                                    static_cast<unsigned>(minute / 60), static_cast<unsigned>(minute % 60), snr);
        out.append(line, static_cast<std::size_t>(n));
        if (out.size() >= (1u << 20)) {
            if (std::fwrite(out.data(), 1, out.size(), file.get()) != out.size()) return false;
            out.clear();
        }
    }
    if (std::fwrite(out.data(), 1, out.size(), file.get()) != out.size()) return false;
    // Buffered bytes may fail to reach the file until it is closed, so the result counts;
    // release() keeps the deleter from closing it twice.
    return std::fclose(file.release()) == 0;
}

bool appendBenchRecords(const std::string& path, std::uint32_t count, std::uint64_t seed) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "ab"), &std::fclose);
    if (!file) return false;
    Random random(seed);
    std::string out;
    char line[64];
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string call = random.below(10) == 0 ? std::string(kWatched[random.below(6)]) : callAt(random.below(kCallSpace));
        const int n = std::snprintf(line, sizeof line, "%s,FN42,23%02u,%d\r\n", call.c_str(), random.below(60),
                                    -24 + static_cast<int>(random.below(45)));
        out.append(line, static_cast<std::size_t>(n));
    }
    if (std::fwrite(out.data(), 1, out.size(), file.get()) != out.size()) return false;
    return std::fclose(file.release()) == 0;
}

// Changes one letter and keeps the file's length, so the size alone does not show the change.
bool rewriteBenchLogMiddle(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r+b"), &std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long middle = std::ftell(file.get()) / 2;
    std::array<char, 64> bytes{};
    if (std::fseek(file.get(), middle, SEEK_SET) != 0) return false;
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // The last letter of the first call that starts after a line end.
    for (std::size_t i = 0; i + 6 < got; ++i) {
        if (bytes[i] != '\n') continue;
        // From the line end at i, the call fills i + 1 to i + 5: "Q1AAA" becomes "Q1AAB". Choosing
        // by the old letter makes sure the byte differs.
        const char letter = bytes[i + 5] == 'A' ? 'B' : 'A';
        // A stream open for update needs a seek between reading and writing; this one also returns
        // to the chosen letter.
        if (std::fseek(file.get(), middle + static_cast<long>(i) + 5, SEEK_SET) != 0) return false;
        if (std::fputc(letter, file.get()) == EOF) return false;
        return std::fclose(file.release()) == 0;
    }
    return false;
}

}  // namespace kestrel::bench
