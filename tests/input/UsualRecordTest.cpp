// A record of the usual shape taken in one step must be exactly what the
// item reader reads, and anything else must be left to the reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "input/UsualRecord.h"
#include "tests/support/UsualRecordCheck.h"

namespace kestrel {
namespace {

// Holds two quick ways of taking a spot record, the usual shape and the narrower common one, to
// what the item reader gives. The helpers usualRecordDifference and commonRecordDifference return
// an empty text when both sides agree, and tell through a flag whether the record was taken at
// all. Tables of cases fix which bytes each shape takes, and the line end cases go through both
// tables. Random records then look for disagreements that the tables do not name. The last test
// checks lowByteMask64 by itself against a plain loop.
struct Case {
    // Most cases end with a Q, the first byte of a next record, because a record with nothing
    // after its line end is left to the reader.
    std::string bytes;
    // Belongs to the shape under test, not to the bytes alone: the time 12:34 is taken as a usual
    // record but not as a common one.
    bool taken;
    const char* why;
};

// The usual record with each line end, which both shapes take.
const std::vector<Case> kLineEnds{
        {"Q4TQE,FN42,1234,-15\r\nQ", true, "the usual record"},
        {"Q4TQE,FN42,1234,-15\nQ", true, "LF alone"},
        {"Q4TQE,FN42,1234,-15\rQ", true, "CR alone"},
        {"Q4TQE,FN42,1234,-15\n\rQ", true, "LF CR"},
        {"Q4TQE,FN42,1234,-15\r\r", true, "CR, then an empty line: the next record's"},
};

// The cases, the line ends first.
std::vector<Case> withLineEnds(std::vector<Case> more) {
    // The shared cases are constant, so they are copied before the test's own cases are added
    // behind them.
    std::vector<Case> cases = kLineEnds;
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

TEST(UsualRecord, TakesTheUsualShapeAndLeavesTheRest) {
    // The rows sit on both sides of each limit: a call of 16 bytes is taken and one of 17 is not,
    // 9999 is taken as SNR and 10000 is not. A row marked false is no error in the log, only a
    // record the reader must handle.
    const std::vector<Case> cases = withLineEnds({
        {"Q,,1234,0\r\nQ", true, "an empty second item"},
        {"Q1A,x,12:34,7\r\nQ", true, "a time that is not four digits"},
        {"Q1A,x,,7\r\nQ", true, "an empty time"},
        {"Q1A,x,1234,0007\r\nQ", true, "leading zeros"},
        {"Q1A,x,1234,-0\r\nQ", true, "minus zero"},
        {"Q1A,x,1234,9999\r\nQ", true, "four digits"},
        {"ABCDEFGHIJKLMNOP,x,1234,1\r\nQ", true, "a call of 16 bytes"},
        {"ABCDEFGHIJKLMNOPQ,x,1234,1\r\nQ", false, "a call of 17 bytes"},
        {",x,1234,1\r\nQ", false, "an empty call"},
        {" Q1A,x,1234,1\r\nQ", false, "a blank before the call"},
        {"Q1A ,x,1234,1\r\nQ", false, "a blank after the call"},
        {"\"Q1A\",x,1234,1\r\nQ", false, "a quoted call"},
        {"Q1A,x,1234,10000\r\nQ", false, "five digits"},
        {"Q1A,x,1234,+5\r\nQ", false, "a plus"},
        {"Q1A,x,1234,-\r\nQ", false, "a minus alone"},
        {"Q1A,x,1234,\r\nQ", false, "no SNR"},
        {"Q1A,x,1234,12.5\r\nQ", false, "a fraction"},
        {"Q1A,x,1234,1-2\r\nQ", false, "a minus inside"},
        {"Q1A,x,1234,--2\r\nQ", false, "two minus signs"},
        {"Q1A,x,1234,&H10\r\nQ", false, "the &H form"},
        {"Q1A,x,1234, 5\r\nQ", false, "a blank before the SNR"},
        {"Q1A,x,1234,5,extra\r\nQ", false, "a fifth item"},
        {"Q1A,x,1234\r\nQ", false, "three items"},
        {"Q1A,x,1234,5\r\n", false, "nothing after the line end"},
        {"Q1A,x,1234,5\r", false, "nothing after a CR"},
        {"Q1A,x,1234,5\r\n\x1A", false, "the end mark after the line end"},
        {"Q1A,x,1234,5\x1A", false, "the end mark for a line end"},
        {"Q1A,x\x1A,1234,5\r\nQ", false, "the end mark inside an item"},
        {"Q1\x07,x,1234,5\r\nQ", false, "a bell in the call"},
        {"Q1\xC4,x,1234,5\r\nQ", true, "a byte above 127"},
        {std::string("Q1A,") + std::string(60, 'x') + ",1234,5\r\nQ", false, "longer than 64 bytes"},
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        bool taken = false;
        // Agreement is asked for whether or not the record is taken, so a refused row still has to
        // pass here.
        EXPECT_EQ(testing::usualRecordDifference(c.bytes, &taken), "");
        EXPECT_EQ(taken, c.taken);
        // The common shape must agree on these rows too, but its flag is not asked for, since it
        // refuses some that the usual shape takes.
        EXPECT_EQ(testing::commonRecordDifference(c.bytes), "");
    }
}

TEST(CommonRecord, TakesTheCommonestShapeAndLeavesTheRest) {
    // The common shape must have its line end within 32 bytes. A call of 16, three x, a time of
    // four and -1234 make 31 bytes with their commas, so LF is the 32nd; a fourth x pushes it to
    // the 33rd and the record is refused.
    const std::vector<Case> cases = withLineEnds({
        {"Q,,0000,0\r\nQ", true, "a call of one byte, an empty second item"},
        {"Q1A,x,1234,9999\r\nQ", true, "four digits"},
        {"Q1A,x,1234,-9999\r\nQ", true, "minus and four digits"},
        {"Q1A,x,1234,-0\r\nQ", true, "minus zero"},
        {"ABCDEFGHIJKLMNOP,x,1234,1\r\nQ", true, "a call of 16 bytes"},
        {"ABCDEFGHIJKLMNOP,xxx,1234,-1234\nQ", true, "the line end at the 32nd byte"},
        {"ABCDEFGHIJKLMNOP,xxxx,1234,-1234\nQ", false, "the line end past the first 32 bytes"},
        {"Q1A,x,12:34,7\r\nQ", false, "a time that is not four digits"},
        {"Q1A,x,123,7\r\nQ", false, "a time of three digits"},
        {"Q1A,x,12345,7\r\nQ", false, "a time of five digits"},
        {"Q1A,x,1234,10000\r\nQ", false, "five digits"},
        {"Q1A,x,1234,-\r\nQ", false, "a minus alone"},
        {"Q1A,x,1234,\r\nQ", false, "no SNR"},
        {"Q1A,x,1234,+5\r\nQ", false, "a plus"},
        {"Q1A,x,1234,5,6\r\nQ", false, "a fifth item"},
        {"Q1A,x,1234,5\r\n\x1A", false, "the end mark after the line end"},
        {"Q1A,x\t,1234,5\r\nQ", false, "a tab in an item"},
        {"ABCDEFGHIJKLMNOPQ,x,1234,1\r\nQ", false, "a call of 17 bytes"},
    });
    // Lives outside both loops so that the second round meets SNR texts stored in the first; made
    // inside, it would start empty each time.
    SnrTexts texts;
    for (int round = 0; round < 2; ++round) {  // the second time, the texts met are found
        for (const Case& c : cases) {
            SCOPED_TRACE(c.why);
            bool taken = false;
            EXPECT_EQ(testing::commonRecordDifference(c.bytes, &taken), "");
            EXPECT_EQ(taken, c.taken);
            // The same bytes again, now with the kept texts: remembering an SNR text may change
            // neither the values read nor whether the record is taken.
            EXPECT_EQ(testing::commonRecordDifference(c.bytes, &taken, &texts), "");
            EXPECT_EQ(taken, c.taken);
        }
    }
    // Fewer than 64 bytes are never taken, so that it reads none past the end.
    CommonRecord record;
    // These are the bytes of the first line end case, which is taken above. Here the end given is
    // only 22 bytes past the start, so the refusal comes from the length and not from the shape.
    const std::string shortLog = "Q4TQE,FN42,1234,-15\r\nQ";
    const auto* first = reinterpret_cast<const std::uint8_t*>(shortLog.data());
    EXPECT_FALSE(takeCommonRecord(first, first + shortLog.size(), record));
}

TEST(UsualRecord, RandomRecordsReadAsTheReaderReadsThem) {
    // A fixed seed gives the same records on every run, so a failure can be repeated.
    std::mt19937 rng(33);
    // Mostly bytes that decide something: separators, both line end bytes, blanks, the quote,
    // signs, the end mark and one byte above 127.
    const std::string alphabet = "Q1AB-,\r\n \t\"&.+09\x1A\xC4";
    int taken = 0;
    int takenCommon = 0;
    SnrTexts texts;  // kept from record to record, as a run keeps them
    for (int i = 0; i < 40000; ++i) {
        std::string bytes;
        if (i % 2 == 0) {
            // Near the usual shape, one byte changed now and then.
            bytes = "Q" + std::to_string(rng() % 1000) + ",FN" + std::to_string(rng() % 100) + "," +
                    std::to_string(1000 + rng() % 9000) + "," + std::to_string(static_cast<int>(rng() % 80) - 40) + "\r\nQ";
            // About one record in three is changed, which leaves some 13,000 of the 20,000 built
            // here untouched.
            if (rng() % 3 == 0) bytes[rng() % bytes.size()] = alphabet[rng() % alphabet.size()];
        } else {
            // From 0 to 69 bytes, so that empty input and records longer than 64 bytes both occur.
            const std::size_t length = rng() % 70;
            for (std::size_t k = 0; k < length; ++k) bytes.push_back(alphabet[rng() % alphabet.size()]);
        }
        bool took = false;
        ASSERT_EQ(testing::usualRecordDifference(bytes, &took), "") << bytes;
        taken += took ? 1 : 0;
        bool tookCommon = false;
        ASSERT_EQ(testing::commonRecordDifference(bytes, &tookCommon), "") << bytes;
        takenCommon += tookCommon ? 1 : 0;
        ASSERT_EQ(testing::commonRecordDifference(bytes, nullptr, &texts), "") << bytes << " (SNR texts met before)";
    }
    // Without these two floors the test would also pass if nothing were ever taken, since a
    // refused record has little to disagree about.
    EXPECT_GT(taken, 10000) << "the usual shape was hardly ever met";
    EXPECT_GT(takenCommon, 10000) << "the commonest shape was hardly ever met";
}

TEST(UsualRecord, LowByteMaskMarksTheBytesUpToTheComma) {
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::uint8_t bytes[64];
        // A third of the bytes are drawn below 64, so that values close to the limit of 44 come up
        // often.
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() % 64 : rng() % 256);
        std::uint64_t expected = 0;
        for (int k = 0; k < 64; ++k) {
            // Byte k sets bit k. The comma is 44, so it is marked, while the minus at 45 and the
            // digits from 48 are not. The one is 64 bits wide because shifting a plain int by 32
            // or more is undefined.
            if (bytes[k] <= 44) expected |= std::uint64_t{1} << k;
        }
        ASSERT_EQ(lowByteMask64(bytes), expected);
    }
}

}  // namespace
}  // namespace kestrel
