// The item reader against small fixture files and in-memory files: item
// syntax, line ends, the end mark, numeric items, the end test, channel
// errors, read failures and block boundaries.
#include "input/ItemReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/PosixFiles.h"
#include "tests/support/InputTestSupport.h"

namespace kestrel {
namespace {

using testing::MemoryFiles;
using testing::fixturePath;

// One operation on channel 1 and what it must give: 'T' readText (value is
// the text), 'I' readInteger16 (value in decimal), 'E' atEnd ("1" or "0");
// error is the error it raises (0: none). Text targets start as "old" and
// integer targets as 999, so an untouched target shows.
struct Op {
    char kind;
    std::string value;
    // Left out of a row, this is 0, so a row names an error only where the operation must raise
    // one.
    std::uint32_t error = 0;
};

// Runs the operations in order, answering each error as the report would.
std::vector<std::string> runOps(ItemReader& reader, ErrorState& errors, const std::vector<Op>& ops,
                                std::vector<std::uint32_t>& raised) {
    // Collects one value and one raised entry per operation, so the two lists share their indexes
    // with ops and a caller can compare them position by position.
    std::vector<std::string> values;
    for (const Op& op : ops) {
        std::string value;
        if (op.kind == 'T') {
            // A fresh target for each operation keeps the result of one read from passing as the
            // result of the next.
            std::string target = "old";
            reader.readText(1, target);
            value = target;
        } else if (op.kind == 'I') {
            std::int16_t target = 999;
            reader.readInteger16(1, target);
            value = std::to_string(target);
        } else {
            // Any kind other than 'T' and 'I' lands here, so a mistyped letter in a table runs as
            // an end test.
            value = reader.atEnd(1) ? "1" : "0";
        }
        values.push_back(value);
        // Taken even when nothing went wrong, as 0, which keeps raised in step with values. The
        // error must then be cleared, because a pending one makes the following reads return
        // without touching their targets.
        raised.push_back(errors.pendingError());
        errors.clearPending();
    }
    return values;
}

// Opens a real file on channel 1, runs the whole list through runOps, and only then compares.
// Since the checks are EXPECTs, one wrong item still shows the results of all the later ones.
void expectOps(const std::string& path, const std::vector<Op>& ops) {
    ErrorState errors;
    platform::PosixFiles files;
    ItemReader reader(errors, files);
    reader.open(path, 1);
    // Without this stop a fixture that cannot be opened would show up as a row of skipped reads,
    // each still holding "old" or 999. ASSERT returns from this function only, not from the test
    // that called it.
    ASSERT_EQ(errors.pendingError(), 0u) << path;
    std::vector<std::uint32_t> raised;
    const auto values = runOps(reader, errors, ops, raised);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        // Counts from 1, so "operation 3 'T'" is the third entry in the row's list.
        SCOPED_TRACE("operation " + std::to_string(i + 1) + " '" + ops[i].kind + "'");
        EXPECT_EQ(values[i], ops[i].value);
        EXPECT_EQ(raised[i], ops[i].error);
    }
}

struct FixtureCase {
    const char* fixture;
    // Printed through SCOPED_TRACE when a check fails, so it should state the rule the fixture
    // stands for.
    const char* why;
    std::vector<Op> ops;
};

// The explicit length 3 is needed: built from the literal alone, the string would stop at the zero
// byte and hold just "a". It stands before the table because objects in one source file are
// initialised in order, and the table copies it.
const std::string kZero("a\0b", 3);

// Each row lists the operations in file order, since they share one open channel and each starts
// where the last one stopped. In the rows with 62 the expected value is "" or 0, not the starting
// "old" or 999: a read that begins at the end clears its target as well as raising the error.
const FixtureCase kFixtureCases[] = {
    {"text_blanks.txt", "blanks around unquoted items go, blanks inside stay",
     {{'T', "Q1AAA"}, {'T', "next item"}, {'E', "1"}}},
    {"quoted_comma.txt", "a quoted item keeps its comma", {{'T', "a,b"}, {'T', "c"}, {'E', "1"}}},
    {"quote_then_junk.txt", "bytes after the closing quote are dropped up to the comma",
     {{'T', "ab"}, {'T', "c"}, {'E', "1"}}},
    {"inner_quote.txt", "a quote after the first byte is an ordinary byte", {{'T', "a\"b"}, {'T', "c"}}},
    {"unclosed_quote.txt", "an unclosed quote takes the rest of the file without error",
     {{'T', "abc,def\r\nghi"}, {'E', "1"}, {'T', "", 62}}},
    {"quoted_end_mark.txt", "the end mark ends a quoted item too, and stays",
     {{'T', "ab"}, {'E', "1"}, {'T', "", 62}, {'E', "1"}}},
    {"empty_items.txt", "two commas and a blank line are empty items",
     {{'T', "a"}, {'T', ""}, {'T', "b"}, {'T', ""}, {'T', "c"}, {'E', "1"}}},
    {"empty_numbers.txt", "an empty numeric item is 0 without error",
     {{'I', "1"}, {'I', "0"}, {'I', "2"}, {'E', "1"}}},
    {"line_ends.txt", "CR LF and LF CR are one line end; CR CR and LF LF are two",
     {{'T', "a"}, {'T', "b"}, {'T', "c"}, {'T', ""}, {'T', "d"}, {'T', ""}, {'T', "e"}, {'T', "f"}, {'T', "g"}}},
    {"ends_crlf.txt", "a final line end leaves the end test true", {{'T', "a"}, {'E', "1"}, {'T', "", 62}}},
    {"ends_crlf_crlf.txt", "a further line end leaves it false, then gives one empty item",
     {{'T', "a"}, {'E', "0"}, {'T', ""}, {'E', "1"}, {'I', "0", 62}}},
    {"ends_blanks.txt", "blanks after the last line end: not at end, then 62",
     {{'T', "a"}, {'E', "0"}, {'T', "", 62}, {'E', "1"}}},
    {"end_mark_after_item.txt", "the end mark ends the file and every later read meets it",
     {{'T', "a"}, {'E', "1"}, {'T', "", 62}, {'I', "0", 62}, {'E', "1"}}},
    {"end_mark_first.txt", "a first byte 26 makes the file used up before any read",
     {{'E', "1"}, {'T', "", 62}, {'E', "1"}}},
    {"empty.txt", "an empty file is at its end; both reads give 62",
     {{'E', "1"}, {'T', "", 62}, {'I', "0", 62}}},
    {"byte_zero.txt", "byte 0 stays inside a text item", {{'T', kZero}, {'T', "c"}}},
    {"numbers_split.txt", "a space ends a number and what follows begins the next item",
     {{'I', "12"}, {'I', "34"}, {'I', "0"}, {'I', "5"}, {'E', "1"}}},
    {"number_tab_end.txt", "a number behind a tab that meets the end is 0 without error",
     {{'I', "0"}, {'E', "1"}}},
    {"number_then_end.txt", "a numeric item that would begin at the end gives 62 and 0",
     {{'I', "5"}, {'E', "1"}, {'I', "0", 62}}},
    {"number_crlf_end_mark.txt", "the line-end look-ahead meets the end mark without consuming it",
     {{'I', "7"}, {'E', "1"}, {'T', "", 62}}},
};

class ReaderFixtures : public ::testing::TestWithParam<FixtureCase> {};

// The row's list carries all expectations, so a new syntax rule needs a fixture file and a row,
// with no change here.
TEST_P(ReaderFixtures, GivesItemsErrorsAndEndTests) {
    SCOPED_TRACE(std::string(GetParam().fixture) + ": " + GetParam().why);
    expectOps(fixturePath(GetParam().fixture), GetParam().ops);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderFixtures, ::testing::ValuesIn(kFixtureCases));

// ---------------------------------------------------------------- numbers

struct NumberCase {
    // A std::string, not a char pointer, because the rows on digit limits build their items at run
    // time, such as 300 zeros followed by a 5.
    std::string item;
    std::int16_t value;
    std::uint32_t error;
    const char* why;
};

// Rounding comes before the range check, with halves going to the even neighbour: -32768.5 becomes
// -32768 and fits, while 32767.5 becomes 32768 and gives 6. The & forms use the 16-bit pattern
// instead, so 65535 is stored as 65535 - 65536 = -1. Rows with error 6 expect the value 0. No item
// may contain a comma, or the test below would find the rest of it instead of NEXT.
const NumberCase kNumberCases[] = {
    {"-12", -12, 0, "negative"},
    {"7", 7, 0, "one digit"},
    {"-0", 0, 0, "minus zero"},
    {"0042", 42, 0, "four digits, leading zeros"},
    {"9999", 9999, 0, "four digits"},
    {"-9999", -9999, 0, "minus and four digits"},
    {"10000", 10000, 0, "five digits"},
    {"  -15", -15, 0, "blanks before the minus"},
    {"15 ", 15, 0, "a blank after the digits"},
    {"1\xFA", 1, 0, "a byte above the digits after one"},
    {"12/", 12, 0, "the byte below '0' after the digits"},
    {"12:", 12, 0, "the byte above '9' after the digits"},
    {"+7", 7, 0, "plus sign"},
    {"12.5", 12, 0, "half to the even neighbour below"},
    {"13.5", 14, 0, "half to the even neighbour above"},
    {"-2.5", -2, 0, "negative half to even"},
    {"1.5", 2, 0, "half up to even"},
    {".5", 0, 0, "point first: 0.5 to even 0"},
    {"1E2", 100, 0, "exponent E"},
    {"1d2", 100, 0, "exponent d"},
    {"1e+2", 100, 0, "exponent with plus"},
    {"250E-2", 2, 0, "negative exponent: 2.5 to even"},
    {"0.05E2", 5, 0, "fraction zeros lower the exponent"},
    {"32767", 32767, 0, "top of the range"},
    {"-32768", -32768, 0, "bottom of the range"},
    {"-32768.5", -32768, 0, "half to even stays inside the range"},
    {"32768", 0, 6, "one above the range"},
    {"32767.5", 0, 6, "rounds to even 32768, above the range"},
    {"-32769", 0, 6, "one below the range"},
    {"-32768.51", 0, 6, "rounds below the range"},
    {"3.49999999999999999", 4, 0, "first 17 digits give the nearest double 3.5"},
    {"0.500000000000000009", 0, 0, "the 18th digit is dropped, not rounded"},
    {"32767.499999999999", 0, 6, "nearest double is 32767.5"},
    {"5-3", 5, 0, "the rest of the item is dropped"},
    {"12abc", 12, 0, "letters end the number"},
    {"1.2.3", 1, 0, "a second point ends the number"},
    {"abc", 0, 0, "no digits: 0 without error"},
    {"--5", 0, 0, "a second minus stops the scan before any digit"},
    {"E5", 0, 0, "exponent without mantissa"},
    {"\t5", 0, 0, "a tab is not skipped: 0, digits dropped"},
    {"&HFF", 255, 0, "hexadecimal"},
    {"&hff", 255, 0, "lower-case hexadecimal"},
    {"&HFFFF", -1, 0, "65535 stored as -1"},
    {"&H8000", -32768, 0, "32768 stored as -32768"},
    {"&H10000", 0, 6, "above 65535"},
    {"&H00000000000000FF", 255, 0, "16 digits with leading zeros"},
    {"&H000000000000000FF", 0, 6, "17 digits, however small"},
    {"&O17", 15, 0, "octal"},
    {"&o177777", -1, 0, "octal 65535"},
    {"&O200000", 0, 6, "octal above 65535"},
    {"&O1777777777777777777777", 0, 6, "22 octal digits starting 1: value too big"},
    {"&O2000000000000000000000", 0, 6, "22 octal digits starting above 1"},
    {"&O00000000000000000000017", 0, 6, "more than 22 octal digits"},
    {"&X1", 0, 0, "unknown form: no digits"},
    {"&H", 0, 0, "no digits after &H"},
    {"-&H1", 0, 0, "no sign before the & form"},
    {std::string(300, '0') + "5", 5, 0, "leading zeros are not stored"},
    {"1" + std::string(255, '0'), 0, 6, "256 stored digits: value overflows"},
    {"1" + std::string(256, '0'), 0, 6, "a 257th stored digit"},
    {"0." + std::string(256, '1'), 0, 0, "256 fraction digits are allowed"},
    {"0." + std::string(257, '1'), 0, 6, "a 257th fraction digit"},
    {"1E" + std::string(30, '0') + "2", 100, 0, "exponent zeros are not stored"},
    {"1E-" + std::string(18, '1'), 0, 0, "18 exponent digits are allowed"},
    {"1E-" + std::string(19, '1'), 0, 6, "a 19th exponent digit"},
    {"0E99999", 0, 0, "zero with a huge exponent"},
    {"1E99999", 0, 6, "a huge exponent"},
};

class NumberItems : public ::testing::TestWithParam<NumberCase> {};

// Each item is followed by ",NEXT": the next read must find NEXT, so the
// whole item and its separator were consumed.
TEST_P(NumberItems, GiveValueErrorAndConsumeTheItem) {
    const NumberCase& c = GetParam();
    SCOPED_TRACE(std::string("item [") + c.item.substr(0, 40) + "]: " + c.why);
    MemoryFiles files;
    // The item sits at the start of the file and is closed by a comma, so its own syntax is tested
    // apart from line ends and the end of the file.
    files.add("n", c.item + ",NEXT\r\n");
    ErrorState errors;
    ItemReader reader(errors, files);
    reader.open("n", 1);
    // No row expects 999, so a read that was skipped or left its target alone fails the value
    // check. This also catches an open that failed.
    std::int16_t value = 999;
    reader.readInteger16(1, value);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(errors.pendingError(), c.error);
    // Needed for the rows that raise 6: with the error still pending the next read would be
    // skipped and next would stay empty.
    errors.clearPending();
    std::string next;
    reader.readText(1, next);
    // Holds for the failing rows too: an overflow drops the whole item, and the channel stays
    // usable from the next one on.
    EXPECT_EQ(next, "NEXT");
}

INSTANTIATE_TEST_SUITE_P(Items, NumberItems, ::testing::ValuesIn(kNumberCases));

// ---------------------------------------------------------------- opening and channels

struct OpenFailureCase {
    platform::OpenFailure why;
    std::uint32_t error;
};

TEST(ItemReaderOpen, MapsEachRefusalToItsError) {
    const OpenFailureCase cases[] = {
        {platform::OpenFailure::PathNotFound, 76},
        {platform::OpenFailure::AccessDenied, 70},
        {platform::OpenFailure::DeviceUnavailable, 68},
        {platform::OpenFailure::NotDiskFile, 64},
        {platform::OpenFailure::Other, 53},
    };
    // Files, error state and reader are new for each case. A shared error state would carry the
    // first error into the second open, which would then be skipped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        MemoryFiles files;
        files.refuseWith = c.why;
        ErrorState errors;
        ItemReader reader(errors, files);
        reader.open("missing", 1);
        EXPECT_EQ(errors.pendingError(), c.error);
        // A refused open leaves the channel closed, unlike an open whose first read fails, which
        // leaves it open.
        EXPECT_FALSE(reader.isOpen(1));
    }
}

// One reader goes through the whole sequence, so the steps depend on their order: channel 1 is
// open from the second open until its close, and channel 2 is closed throughout. Each expected
// error is cleared before the next call, which would otherwise be skipped or would show the old
// number.
TEST(ItemReaderOpen, ChannelErrors) {
    MemoryFiles files;
    files.add("f", "x,5\r\n");
    ErrorState errors;
    ItemReader reader(errors, files);

    reader.open("f", 0);
    EXPECT_EQ(errors.pendingError(), 52u) << "channel below 1";
    errors.clearPending();

    reader.open("f", 1);
    ASSERT_EQ(errors.pendingError(), 0u);
    reader.open("f", 1);
    EXPECT_EQ(errors.pendingError(), 55u) << "already open";
    errors.clearPending();
    EXPECT_TRUE(reader.isOpen(1)) << "the failed open leaves the channel as it was";

    std::string text = "old";
    reader.readText(2, text);
    EXPECT_EQ(errors.pendingError(), 52u);
    EXPECT_EQ(text, "old") << "52 leaves a text target unchanged";
    errors.clearPending();

    std::int16_t n = 999;
    reader.readInteger16(2, n);
    EXPECT_EQ(errors.pendingError(), 52u);
    EXPECT_EQ(n, 0) << "an integer target becomes 0 on its own error";
    errors.clearPending();

    EXPECT_TRUE(reader.atEnd(2)) << "a channel that is not open counts as used up";
    EXPECT_EQ(errors.pendingError(), 52u) << "end test on a closed channel";
    errors.clearPending();

    // The error state is clean at this point, so the 0 that follows shows close itself raising
    // nothing, not close being skipped.
    reader.close(2);
    EXPECT_EQ(errors.pendingError(), 0u) << "closing a closed channel is no error";
    reader.close(1);
    EXPECT_FALSE(reader.isOpen(1));
    // Opening the same channel again gave 55 earlier; that it now gives 0 shows that close really
    // released it.
    reader.open("f", 1);
    EXPECT_EQ(errors.pendingError(), 0u) << "a closed channel can be opened again";
}

// Channel 1 is opened before the error is raised, so there is an open channel on which read, close
// and end test can each be tried.
TEST(ItemReaderOpen, PendingErrorStopsEverythingButTheEndTest) {
    MemoryFiles files;
    files.add("f", "x,5\r\n");
    ErrorState errors;
    ItemReader reader(errors, files);
    reader.open("f", 1);
    // Raised by hand: no file operation has failed, so whatever the calls below do differently
    // comes from the pending error alone.
    errors.raiseError(53);

    reader.open("f", 2);
    EXPECT_FALSE(reader.isOpen(2));
    std::string text = "old";
    reader.readText(1, text);
    EXPECT_EQ(text, "old");
    std::int16_t n = 999;
    reader.readInteger16(1, n);
    // Compare ChannelErrors, where the read itself raises 52 and sets the integer to 0. Here the
    // read never starts, so 999 remains.
    EXPECT_EQ(n, 999) << "a skipped read leaves its target unchanged";
    reader.close(1);
    // The close was skipped like the other calls, so after an error a channel stays open until the
    // error is cleared or closeAll runs.
    EXPECT_TRUE(reader.isOpen(1));
    EXPECT_FALSE(reader.atEnd(1)) << "the end test runs anyway";
    // Channel 3 is not open, which alone would raise 52. The check below shows that this does not
    // replace the 53 already pending.
    EXPECT_TRUE(reader.atEnd(3));
    EXPECT_EQ(errors.pendingError(), 53u) << "the first error stands";

    reader.closeAll();
    EXPECT_FALSE(reader.isOpen(1)) << "closeAll ignores the pending error";
}

// ---------------------------------------------------------------- read failures

struct ReadFailureCase {
    platform::ReadFailure failure;
    std::uint32_t error;
};

// The same kind can give different numbers at different stages: Other is 75 when reading but 53
// when opening, while AccessDenied is 70 in both.
const ReadFailureCase kReadFailures[] = {
    {platform::ReadFailure::AccessDenied, 70},
    {platform::ReadFailure::Other, 75},
};

TEST(ItemReaderFailures, FailureKindsAtOpenAndInsideItems) {
    for (const auto& c : kReadFailures) {
        SCOPED_TRACE(c.error);
        {
            MemoryFiles files;
            auto f = files.add("f", "abc");
            // Failing from byte 0 leaves nothing to read, and the error appears during open
            // itself, which shows that open already reads from the file.
            f->failFrom = 0;
            f->failure = c.failure;
            ErrorState errors;
            ItemReader reader(errors, files);
            reader.open("f", 1);
            EXPECT_EQ(errors.pendingError(), c.error) << "at open";
            // The file was opened and only its first read failed, so the channel stays taken and
            // has to be closed before it can be used again.
            EXPECT_TRUE(reader.isOpen(1));
        }
        {
            // The first block stops short of the failing bytes, so the text
            // item meets the failure in its middle.
            MemoryFiles files;
            auto f = files.add("f", "abcdef,1234,x");
            // Bytes 0 to 2, "abc", can be read and "def" cannot. The open therefore succeeds, and
            // the three bytes already gathered must not reach the target.
            f->failFrom = 3;
            f->failure = c.failure;
            ErrorState errors;
            ItemReader reader(errors, files);
            reader.open("f", 1);
            ASSERT_EQ(errors.pendingError(), 0u);
            std::string text = "old";
            reader.readText(1, text);
            EXPECT_EQ(errors.pendingError(), c.error);
            EXPECT_EQ(text, "old") << "a read failure leaves a text target unchanged";
            EXPECT_TRUE(reader.isOpen(1));
        }
        {
            MemoryFiles files;
            auto f = files.add("f", "12345,x");
            // The digits "12" arrive before the failure. The expected 0 shows that a number broken
            // off by a read error is thrown away, not returned as 12.
            f->failFrom = 2;
            f->failure = c.failure;
            ErrorState errors;
            ItemReader reader(errors, files);
            reader.open("f", 1);
            // The open is not checked separately: had it raised the error, the read would have
            // been skipped and n would still be 999 below.
            std::int16_t n = 999;
            reader.readInteger16(1, n);
            EXPECT_EQ(errors.pendingError(), c.error);
            EXPECT_EQ(n, 0) << "a read failure makes an integer target 0";
        }
    }
}

// ---------------------------------------------------------------- growth and buffering

TEST(ItemReaderGrowth, EndTestSeesBytesAppendedAfterTheOpen) {
    MemoryFiles files;
    // The trailing comma matters: it closes "a" without the read having to look for more bytes, so
    // the end has not yet been met by a read.
    auto f = files.add("log", "a,");
    ErrorState errors;
    ItemReader reader(errors, files);
    reader.open("log", 1);
    std::string text;
    reader.readText(1, text);
    EXPECT_EQ(text, "a");
    // Being told "at end" is not final by itself. Only a read that has met the end fixes it, which
    // is why the answer can change after the append below.
    EXPECT_TRUE(reader.atEnd(1));

    // Changing the content through f acts on the file the reader already has open, as if another
    // program were writing to it.
    f->content += "b\r\n";
    EXPECT_FALSE(reader.atEnd(1)) << "bytes appended since the open count";
    reader.readText(1, text);
    EXPECT_EQ(text, "b");
    // Unlike "a", which a comma closed, "b" is closed by a line end as the last thing in the file,
    // and that read counts as having met the end.
    EXPECT_TRUE(reader.atEnd(1));

    // Once a read has met the end, bytes appended later wait for the next
    // opening: a record being written is cut short, not read out of step.
    f->content += "c,7";
    EXPECT_TRUE(reader.atEnd(1));
    reader.readText(1, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(errors.pendingError(), 62u);
    errors.clearPending();
    reader.close(1);
    // A new opening starts again at the first byte and forgets the end met before, so "a" and "b"
    // come back and the appended "c" and 7 follow.
    reader.open("log", 1);
    for (const char* expected : {"a", "b", "c"}) {
        reader.readText(1, text);
        EXPECT_EQ(text, expected);
    }
    std::int16_t n = 0;
    reader.readInteger16(1, n);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(errors.pendingError(), 0u);
}

// Bytes appended while the reader is between two items of a record: as
// long as no read has met the end, they are read (the buffer ran out and
// the file is asked again).
TEST(ItemReaderGrowth, BufferRunningOutAsksTheFileAgain) {
    MemoryFiles files;
    // Two reads use up exactly these five bytes, commas included, leaving the reader between items
    // with nothing buffered.
    auto f = files.add("log", "Q1,x,");
    ErrorState errors;
    ItemReader reader(errors, files);
    reader.open("log", 1);
    std::string call, second, time;
    reader.readText(1, call);
    reader.readText(1, second);
    f->content += "1042,3\r\n";
    // If the reader relied on its first block alone, this read would give 62 and an empty text
    // instead of "1042".
    reader.readText(1, time);
    std::int16_t snr = 0;
    reader.readInteger16(1, snr);
    EXPECT_EQ(time, "1042");
    EXPECT_EQ(snr, 3);
    EXPECT_EQ(errors.pendingError(), 0u);
}

// The writer is inside a record when the reader meets the end: the item is
// taken as far as it goes, the next gives 62, even if the writer has gone
// on meanwhile.
TEST(ItemReaderGrowth, ARecordCutShortStaysCutShortWithinTheOpening) {
    MemoryFiles files;
    auto f = files.add("log", "Q9J");
    ErrorState errors;
    ItemReader reader(errors, files);
    reader.open("log", 1);
    // second starts as "old" so that the empty string below proves the read cleared it, not that
    // it was never touched.
    std::string call, second = "old";
    reader.readText(1, call);
    EXPECT_EQ(call, "Q9J");
    // The new bytes would complete the call to "Q9JJJ". Reading on here would return "JJ" as the
    // second item and shift every later field by one.
    f->content += "JJ,x,1042,3\r\n";
    reader.readText(1, second);
    EXPECT_EQ(second, "");
    EXPECT_EQ(errors.pendingError(), 62u);
}

TEST(ItemReaderGrowth, AnItemCutByTheEndIsTakenAsFarAsItGoes) {
    MemoryFiles files;
    auto f = files.add("log", "Q9J");
    ErrorState errors;
    ItemReader reader(errors, files);
    reader.open("log", 1);
    std::string text;
    reader.readText(1, text);
    EXPECT_EQ(text, "Q9J");
    EXPECT_EQ(errors.pendingError(), 0u);
    EXPECT_TRUE(reader.atEnd(1)) << "the read met the end";
    f->content += "JJ,x";
    EXPECT_TRUE(reader.atEnd(1)) << "the end-passed flag holds until a byte is read";
}

TEST(ItemReaderGrowth, ReadsInBlocksNotByteByByte) {
    MemoryFiles files;
    std::string content = "h1,h2,h3,h4\r\n";
    // With the 13-byte header this makes 82,233 bytes, so reading byte by byte would take more
    // than 82,000 calls.
    for (int i = 0; i < 5000; ++i) content += "Q" + std::to_string(i) + ",x,1042," + std::to_string(i % 30) + "\r\n";
    auto f = files.add("log", content);
    ErrorState errors;
    ItemReader reader(errors, files);
    reader.open("log", 1);
    std::string text;
    // The header has four items, like each record. Skipping a different number would put all the
    // reads below out of step.
    for (int i = 0; i < 4; ++i) reader.readText(1, text);
    int records = 0;
    // The end test runs once per record and once more at the end, 5001 times in all, which is what
    // makes the limit on sizeCalls below meaningful.
    while (!reader.atEnd(1)) {
        std::string call, second, time;
        std::int16_t snr = 0;
        reader.readText(1, call);
        reader.readText(1, second);
        reader.readText(1, time);
        reader.readInteger16(1, snr);
        // ASSERT also keeps the loop finite: after an uncleared error the reads would be skipped,
        // call would stay empty, and the end test might never turn true.
        ASSERT_EQ(call, "Q" + std::to_string(records));
        ASSERT_EQ(snr, records % 30);
        ++records;
    }
    EXPECT_EQ(records, 5000);
    EXPECT_EQ(errors.pendingError(), 0u);
    // At most 19 calls for 82,233 bytes means more than 4,000 bytes per call on average. The limit
    // leaves room for another block size without allowing small reads.
    EXPECT_LT(f->readCalls, 20) << content.size() << " bytes";
    EXPECT_LT(f->sizeCalls, 20) << "the end test asks the size only when the buffer is used up";
}

// Line ends, look-aheads and put-backs that straddle two blocks.
TEST(ItemReaderGrowth, BlockBoundaries) {
    // The pads lie on both sides of 65536, so the boundary falls on a different byte each time.
    // With 65535 and CR LF, the CR is byte 65535 and the LF byte 65536; with 65532 and a lone CR,
    // the "1" and "2" of 12 are split there.
    for (std::size_t pad = 65532; pad <= 65538; ++pad) {
        SCOPED_TRACE(pad);
        // The lone CR tests the put-back: the byte looked at after it is "b", which belongs to the
        // next item and must not be lost.
        for (const std::string lineEnd : {"\r\n", "\n\r", "\r"}) {
            MemoryFiles files;
            files.add("f", std::string(pad, 'a') + lineEnd + "b,12\r\n" + "c\x1a");
            ErrorState errors;
            ItemReader reader(errors, files);
            reader.open("f", 1);
            std::vector<std::uint32_t> raised;
            const auto values = runOps(reader, errors,
                                       {{'T', ""}, {'E', ""}, {'T', ""}, {'I', ""}, {'T', ""}, {'E', ""}, {'T', ""}},
                                       raised);
            EXPECT_EQ(values, (std::vector<std::string>{std::string(pad, 'a'), "0", "b", "12", "c", "1", ""}));
            // Only the last read, which begins at the end mark, raises an error. Any other number
            // here means that a byte was lost or read twice at the boundary.
            EXPECT_EQ(raised, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 62}));
        }
    }
}

}  // namespace
}  // namespace kestrel
