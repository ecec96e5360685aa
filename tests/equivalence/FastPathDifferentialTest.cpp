// The refresh pass read through the buffered reader and plotted with the
// indexed others list must give exactly what the plain pass gives: the item
// reader fetching one byte per read from the file, and the others list
// searched with findText for every record and written out every time.
//
// Random logs of two kinds, with fixed seeds: random bytes drawn mostly from
// the bytes that mean something to the reader and the surface, and
// well-formed records whose calls come from a tiny alphabet, so that calls
// occur inside other entries and across an entry and its blank, the list
// passes 224 characters, and spots land on the list's rows. Each log is read
// in two passes over one surface; after each pass the picture (index
// plane), the error reports with their statements, every record handed to
// the plot, the list and the text cursor must agree.
//
// Also here: the rounding on the bits of the extended format against the
// processor's own rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <ios>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "app/RefreshPass.h"
#include "display/DisplaySurface.h"
#include "input/ItemReader.h"
#include "input/SetupFile.h"
#include "input/SpotLog.h"
#include "platform/posix/PosixFiles.h"
#include "platform/headless/VirtualClock.h"
#include "text/TextConversions.h"
#include "tests/support/OthersListShown.h"
#include "tests/support/RealBridge.h"
#include "tests/support/RecordingChecker.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

using testing::RecordingChecker;
using testing::Report;

struct PassResult {
    std::vector<std::uint8_t> picture;
    std::vector<Report> reports;
    std::vector<std::size_t> reportPictures;  // a hash of the picture each report was shown over
    std::string othersList;
    std::vector<std::string> records;  // every record handed to the plot, as one line
    std::int32_t cursorRow = 0;
    std::int32_t cursorColumn = 0;
    bool lineBreakPending = false;
};

// One program's worth of state, read and plotted one way or the other.
class PassRig {
public:
    PassRig(std::size_t blockSize, OthersList::Search search)
        : reader_(errors_, files_, blockSize),
          pass_(surface_, errors_, reader_, search,
                search == OthersList::Search::Plain ? RefreshPass::Resume::Off : RefreshPass::Resume::On) {
        pass_.setUpSurface(steps_);
    }

    PassResult pass() {
        log_.reports.clear();
        PassResult r;
        log_.onCheck = [&](std::uint32_t) {
            if (!errors_.isPending()) return;
            std::vector<std::uint8_t> shown;
            surface_.copyIndexPlane(shown);
            r.reportPictures.push_back(
                std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(shown.data()), shown.size())));
        };
        pass_.observeRecords([&](const SpotRecord& record) {
            r.records.push_back(record.call + '|' + record.secondItem + '|' + record.time + '|' +
                                std::to_string(record.snr));
        });
        std::int32_t refreshCounter = 100;
        pass_.run(steps_, refreshCounter);
        steps_.step(291, [&] { reader_.close(1); });

        surface_.copyIndexPlane(r.picture);
        r.reports = log_.reports;
        r.othersList = pass_.plotter().othersList();
        r.cursorRow = surface_.cursorRow();
        r.cursorColumn = surface_.cursorColumn();
        r.lineBreakPending = surface_.lineBreakPending();
        return r;
    }

    const SetupData& setup() const { return pass_.setup(); }

private:
    platform::VirtualClock clock_;
    platform::PosixFiles files_;
    ErrorState errors_;
    RecordingChecker log_{errors_, RecordingChecker::Mode::AnswerYes};
    StepRunner steps_{errors_, log_};
    DisplaySurface surface_{errors_, clock_};
    ItemReader reader_;
    RefreshPass pass_;
};

// Bytes with a role for the reader or the surface, and some plain ones.
std::string randomBytes(std::mt19937& rng) {
    static const std::string kMeaningful = ",,,\r\n\r\n\"  \t&H-.E0123456789QQ1AB";
    const std::size_t length = rng() % 1500;
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        const auto pick = rng() % 100;
        if (pick < 70) {
            out.push_back(kMeaningful[rng() % kMeaningful.size()]);
        } else if (pick == 70 && rng() % 8 == 0) {
            out.push_back('\x1A');  // the end mark, rarely: it ends the log
        } else if (pick == 71) {
            out.push_back("\x07\x0B\x0C\x1C\x1D\x1E\x1F"[rng() % 7]);  // codes the surface acts on
        } else {
            out.push_back(static_cast<char>(rng() % 256));
        }
    }
    return out;
}

std::string randomCall(std::mt19937& rng) {
    static const std::string kLetters = "QQ1AB ";
    std::string call;
    const std::size_t length = rng() % 9;  // empty calls too
    for (std::size_t i = 0; i < length; ++i) call.push_back(kLetters[rng() % kLetters.size()]);
    return call;
}

std::string randomRecords(std::mt19937& rng, const SetupData& setup) {
    static const std::vector<std::string> kTimes{"0000", "1234", "12:34", "2359", "9:05", "1:5", "", "ab:cd", "5", "12:34:56"};
    static const std::vector<std::string> kEnds{"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r", ","};
    std::string out = "Call,Locator,Time,SNR\r\n";
    const std::size_t records = rng() % 400;
    for (std::size_t i = 0; i < records; ++i) {
        const std::string call = rng() % 8 == 0 ? setup.watchedCalls[rng() % 6] : randomCall(rng);
        std::string snr;
        switch (rng() % 10) {
            case 0: snr = std::to_string(-30 - static_cast<int>(rng() % 9)); break;  // on the list's rows
            case 1: snr = "12.5"; break;
            case 2: snr = "40000"; break;
            case 3: snr = "abc"; break;
            case 4: snr = std::vector<std::string>{" -07", "-0", "+3", "\t5", "-", "0012", " 9 "}[rng() % 7]; break;
            default: snr = std::to_string(static_cast<int>(rng() % 50) - 25); break;
        }
        out += call + ",FN42," + kTimes[rng() % kTimes.size()] + "," + snr;
        if (rng() % 40 == 0) out.pop_back();                            // a shorter item
        if (rng() % 60 == 0) out += ",extra";                           // shifts later records
        out += kEnds[rng() % kEnds.size()];
    }
    if (rng() % 4 == 0) out += "\r\n";  // an empty last line
    if (rng() % 3 == 0) out += "\x1A" "Q1,FN42,1234,-5\r\n";  // the end mark right after a line end
    return out;
}

// Records of the usual shape for the most part (UsualRecords takes them),
// with what ends or interrupts its runs: spots on row 22 and on the list's
// rows, calls of every length up to past the usual limit, SNRs of one to
// five digits, other line ends and now and then a record of another shape.
std::string usualCall(std::mt19937& rng) {
    static const std::string kLetters = "QQ1AB/";
    std::string call;
    const std::size_t length = 1 + (rng() % 16 == 0 ? rng() % 22 : rng() % 7);
    for (std::size_t i = 0; i < length; ++i) call.push_back(kLetters[rng() % kLetters.size()]);
    return call;
}

std::string usualRecords(std::mt19937& rng, const SetupData& setup) {
    std::string out = "Call,Locator,Time,SNR\r\n";
    const std::size_t records = rng() % 1500;
    for (std::size_t i = 0; i < records; ++i) {
        const std::string call = rng() % 6 == 0 ? setup.watchedCalls[rng() % 6] : usualCall(rng);
        int snr = 0;
        switch (rng() % 10) {
            case 0: snr = -19 - static_cast<int>(rng() % 3); break;  // on row 22, the panel's
            case 1: snr = -30 - static_cast<int>(rng() % 9); break;  // on the list's rows
            case 2: snr = static_cast<int>(rng() % 20000) - 10000; break;  // four digits and five
            default: snr = static_cast<int>(rng() % 50) - 25; break;
        }
        char time[5];
        std::snprintf(time, sizeof time, "%02u%02u", static_cast<unsigned>(rng() % 25), static_cast<unsigned>(rng() % 61));
        std::string record = call + (rng() % 10 == 0 ? "," : ",FN42,") + (rng() % 20 == 0 ? "12:34" : time) + "," +
                             std::to_string(snr);
        switch (rng() % 40) {
            case 0: record = '"' + call + "\"" + record.substr(call.size()); break;  // a quoted call
            case 1: record += " "; break;                                       // a blank after the SNR
            case 2: record.insert(0, " "); break;                               // a blank before the call
            case 3: record += "0000"; break;  // Overflow: a report over what the run left
            default: break;
        }
        out += record + (rng() % 12 == 0 ? "\n" : "\r\n");
    }
    if (rng() % 4 == 0) out += "\r\n";
    return out;
}

SetupData randomSetup(std::mt19937& rng, const std::string& logPath) {
    SetupData setup;
    setup.logPath = logPath;
    for (std::string& call : setup.watchedCalls) call = randomCall(rng);
    return setup;
}

// Each item quoted, so that blanks around a call stay part of it.
void writeSetupFile(const fs::path& dir, const SetupData& setup) {
    std::ofstream out(dir / kSetupFileName, std::ios::binary | std::ios::trunc);
    out << '"' << setup.logPath << "\"\r\n";
    for (const std::string& call : setup.watchedCalls) out << '"' << call << "\"\r\n";
}

void expectSame(const PassResult& fast, const PassResult& plain) {
    EXPECT_EQ(fast.reports, plain.reports);
    EXPECT_EQ(fast.reportPictures, plain.reportPictures) << "a report shown over another picture";
    EXPECT_TRUE(testing::othersListAgrees(fast.othersList, plain.othersList))
        << "fast: " << fast.othersList << "\nplain: " << plain.othersList;
    EXPECT_EQ(fast.records, plain.records);
    EXPECT_EQ(fast.cursorRow, plain.cursorRow);
    EXPECT_EQ(fast.cursorColumn, plain.cursorColumn);
    EXPECT_EQ(fast.lineBreakPending, plain.lineBreakPending);
    ASSERT_EQ(fast.picture.size(), plain.picture.size());
    std::size_t differing = 0;
    std::size_t firstDiffering = 0;
    for (std::size_t i = 0; i < fast.picture.size(); ++i) {
        if (fast.picture[i] != plain.picture[i] && differing++ == 0) firstDiffering = i;
    }
    EXPECT_EQ(differing, 0u) << "pixels that differ, the first at x " << firstDiffering % 640 << ", y "
                             << firstDiffering / 640;
}

struct Kind {
    const char* name;
    std::uint32_t firstSeed;
    int logs;
    bool wellFormed;
    // Of the fast reader: small blocks put block edges inside items,
    // separators and line-end pairs.
    std::size_t blockSize = ItemReader::kDefaultBlockSize;
    bool usual = false;  // records of the usual shape for the most part
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

class FastPathDifferentialTest : public ::testing::TestWithParam<Kind> {};

TEST_P(FastPathDifferentialTest, SamePictureAndReportsAsThePlainPass) {
    const Kind& kind = GetParam();
    const fs::path dir = fs::temp_directory_path() / ("kestrel-differential-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string logPath = (dir / "spots.log").string();
    // The pass reads the setup file from the current directory.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);

    for (int n = 0; n < kind.logs; ++n) {
        const std::uint32_t seed = kind.firstSeed + static_cast<std::uint32_t>(n);
        SCOPED_TRACE(std::string(kind.name) + " seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        SetupData setup = randomSetup(rng, logPath);
        if (kind.usual) {
            for (std::string& call : setup.watchedCalls) call = rng() % 8 == 0 ? randomCall(rng) : usualCall(rng);
        }
        writeSetupFile(dir, setup);
        std::ofstream(logPath, std::ios::binary | std::ios::trunc)
            << (kind.usual ? usualRecords(rng, setup) : kind.wellFormed ? randomRecords(rng, setup) : randomBytes(rng));

        // Several logs on one pair of rigs, so that what a pass leaves behind
        // (rows 26 to 29, the panel, the record) meets the next.
        PassRig fast(kind.blockSize, OthersList::Search::Indexed);
        PassRig plain(1, OthersList::Search::Plain);
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE("pass " + std::to_string(p + 1));
            expectSame(fast.pass(), plain.pass());
            EXPECT_EQ(fast.setup().watchedCalls, setup.watchedCalls) << "the setup file was not read as written";
        }
        if (::testing::Test::HasFailure()) break;
    }
    fs::current_path(cwd);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(RandomLogs, FastPathDifferentialTest,
                         ::testing::Values(Kind{"random bytes", 1000, 150, false},
                                           Kind{"well-formed records", 5000, 150, true},
                                           Kind{"well-formed records, 7-byte blocks", 9000, 60, true, 7},
                                           Kind{"random bytes, 5-byte blocks", 12000, 60, false, 5},
                                           Kind{"usual records", 15000, 30, true, ItemReader::kDefaultBlockSize, true},
                                           Kind{"usual records, 100-byte blocks", 16000, 30, true, 100, true}),
                         [](const ::testing::TestParamInfo<Kind>& param) {
                             return std::string(param.param.usual        ? "UsualRecords"
                                                : param.param.wellFormed ? "WellFormedRecords"
                                                                         : "RandomBytes") +
                                    (param.param.blockSize == ItemReader::kDefaultBlockSize ? "" : "SmallBlocks");
                         });

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

// roundToInteger works on the bits of the extended format below 2^62; the
// processor's own rounding (nearbyint, halves to even) must agree, for
// random values of every magnitude and for exact halves.
TEST(RoundToIntegerAgainstNearbyint, RandomValuesAndHalves) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200000; ++i) {
        const int scale = static_cast<int>(rng() % 130) - 66;  // 2^-66 .. 2^63
        long double value = std::ldexp(static_cast<long double>(rng()) / 18446744073709551616.0L, scale);
        if (i % 3 == 0) value = std::floor(value) + 0.5L;  // an exact half, where representable
        if (rng() % 2 == 0) value = -value;
        const long double reference = std::nearbyint(value);
        if (!(reference > -9223372036854775808.0L && reference < 9223372036854775808.0L)) continue;
        ASSERT_EQ(roundToInteger(test::toReal(value)), static_cast<std::int64_t>(reference)) << std::hexfloat << value;
    }
}

}  // namespace
}  // namespace kestrel
