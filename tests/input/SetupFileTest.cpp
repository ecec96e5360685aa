// Reading the setup file: the worked example in its layouts, short and
// long files, blank lines, quoting, and the report chains of a missing file.
#include "input/SetupFile.h"

#include <gtest/gtest.h>

#include "tests/support/InputTestSupport.h"

namespace kestrel {
namespace {

using testing::RecordingChecker;
using testing::RedirectFiles;
using testing::Report;
using testing::fixturePath;

using Calls = std::array<std::string, 6>;

// What the previous pass left, so fields that keep their value show.
SetupData previousPass() { return {"old.txt", {"O1", "O2", "O3", "O4", "O5", "O6"}}; }

// The same calls stand in the fixtures and in kExampleLines, so changing one here means changing
// those too.
const Calls kExampleCalls{"Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q5EEE", "Q6FFF"};

// One setup file and the state expected after a single readSetup. The run starts from
// previousPass(), so a field the read leaves alone is listed with its old value, not as empty.
struct SetupCase {
    const char* fixture;  // nullptr: no setup file at all
    const char* why;
    std::string logPath;
    Calls calls;
    // Compared whole, so order counts. Statement 146 is the open, 147 reads the path and 148 to
    // 153 the six calls: a file of five items fills the path and four calls, then gives 62 at 152
    // and 153.
    std::vector<Report> reports;
};

// Errors 62 and 52 treat the fields differently: a read past the last item empties its field,
// while a read on a channel that never opened leaves it as it was. In the blank-line row the empty
// item takes the first call's place, which pushes Q5EEE into the sixth.
const SetupCase kSetupCases[] = {
    {"setup_lines.set", "seven lines", "C:\\Logs\\heard.txt", kExampleCalls, {}},
    {"setup_lines_no_last_end.set", "no line end after the last item", "C:\\Logs\\heard.txt", kExampleCalls, {}},
    {"setup_one_line.set", "one line of commas", "C:\\Logs\\heard.txt", kExampleCalls, {}},
    {"setup_eight_lines.set", "an eighth line is never read", "C:\\Logs\\heard.txt", kExampleCalls, {}},
    {"setup_quoted_blanks.set", "quoted path with a comma; blanks around items dropped, inside kept",
     "C:\\My Logs\\a,b.txt", {"Q1 AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q5EEE", "Q6FFF"}, {}},
    {"setup_blank_second_line.set", "a blank line is an empty item and shifts the rest", "C:\\Logs\\heard.txt",
     {"", "Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q5EEE"}, {}},
    {"setup_five_items.set", "five items: 62 for each missing one, fields empty", "C:\\Logs\\heard.txt",
     {"Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "", ""}, {{152, 62}, {153, 62}}},
    {"empty.txt", "empty file: seven reports of 62, all fields empty", "", {"", "", "", "", "", ""},
     {{147, 62}, {148, 62}, {149, 62}, {150, 62}, {151, 62}, {152, 62}, {153, 62}}},
    {"setup_end_mark_first.set", "a file that begins with byte 26 reads as empty", "", {"", "", "", "", "", ""},
     {{147, 62}, {148, 62}, {149, 62}, {150, 62}, {151, 62}, {152, 62}, {153, 62}}},
    {nullptr, "missing file: 53 at the open, then 52 for every read; fields kept", "old.txt",
     {"O1", "O2", "O3", "O4", "O5", "O6"},
     {{146, 53}, {147, 52}, {148, 52}, {149, 52}, {150, 52}, {151, 52}, {152, 52}, {153, 52}}},
};

// Holds no state; GoogleTest needs the class to tie the row type to TEST_P.
class SetupFiles : public ::testing::TestWithParam<SetupCase> {};

TEST_P(SetupFiles, FillSetupDataAndReport) {
    const SetupCase& c = GetParam();
    // The generated tests are numbered by row, so this text is what names the failing row.
    SCOPED_TRACE(c.why);
    RedirectFiles files;
    // The missing-file row needs a redirect as well: RedirectFiles passes unmapped names through
    // unchanged, and a real setup file in the working directory would then be opened.
    files.redirect[kSetupFileName] = c.fixture ? fixturePath(c.fixture) : fixturePath("no-such-file.set");
    ErrorState errors;
    RecordingChecker checker(errors, RecordingChecker::Mode::AnswerYes);
    StepRunner steps(errors, checker);
    ItemReader reader(errors, files);
    SetupData setup = previousPass();

    readSetup(steps, reader, setup);

    EXPECT_EQ(setup.logPath, c.logPath);
    EXPECT_EQ(setup.watchedCalls, c.calls);
    EXPECT_EQ(checker.reports, c.reports);
    // Must hold even when the open or the reads failed, because readSpotLog opens the log on the
    // same channel.
    EXPECT_FALSE(reader.isOpen(1)) << "the setup read leaves channel 1 closed";
}

INSTANTIATE_TEST_SUITE_P(Files, SetupFiles, ::testing::ValuesIn(kSetupCases));

// A missing folder gives 76 at the open where a missing file in an existing folder gives 53; the
// reads after it fail alike.
TEST(SetupFile, RefusedFolderGives76ThenSeven52) {
    RedirectFiles files;
    files.redirect[kSetupFileName] = fixturePath("no-such-folder/KestrelUS003.set");
    ErrorState errors;
    RecordingChecker checker(errors, RecordingChecker::Mode::AnswerYes);
    StepRunner steps(errors, checker);
    ItemReader reader(errors, files);
    SetupData setup;
    readSetup(steps, reader, setup);
    // One report for the open and seven for the reads. This is an ASSERT because indexing
    // reports[7] below needs all eight.
    ASSERT_EQ(checker.reports.size(), 8u);
    EXPECT_EQ(checker.reports[0], (Report{146, 76}));
    EXPECT_EQ(checker.reports[7], (Report{153, 52}));
}

// One reader and one SetupData serve both passes, so the second pass succeeds only if the file is
// opened afresh and nothing of the old content is kept.
TEST(SetupFile, ChangedFileIsPickedUpOnTheNextPass) {
    testing::ScratchDir dir;
    RedirectFiles files;
    files.redirect[kSetupFileName] = dir.file("KestrelUS003.set", "a.txt,C1,C2,C3,C4,C5,C6");
    ErrorState errors;
    RecordingChecker checker(errors, RecordingChecker::Mode::AnswerYes);
    StepRunner steps(errors, checker);
    ItemReader reader(errors, files);
    SetupData setup;
    readSetup(steps, reader, setup);
    EXPECT_EQ(setup.watchedCalls[5], "C6");

    // Truncates and rewrites the same path, so the redirect set above still applies.
    dir.file("KestrelUS003.set", "b.txt,D1,D2,D3,D4,D5,D6\r\n");
    readSetup(steps, reader, setup);
    EXPECT_EQ(setup.logPath, "b.txt");
    EXPECT_EQ(setup.watchedCalls[0], "D1");
    // The checker lives through both passes, so this covers the first one too, whose last item has
    // no line end.
    EXPECT_TRUE(checker.reports.empty());
}

// A setup file saved by Notepad as "UTF-8 with BOM": the three bytes of the
// mark in front of the first item belong to no item; anywhere else they are
// bytes like any other.
struct BomCase {
    const char* why;
    std::string content;
    std::string logPath;
    Calls calls;
    std::vector<Report> reports;
};

// Built at run time, as are the other strings the table below uses. Within one source file such
// constants are initialised from top to bottom; moved to another source file, they might still be
// empty when kBomCases is filled.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kExampleLines = "C:\\Logs\\heard.txt\r\nQ1AAA\r\nQ2BBB\r\nQ3CCC\r\nQ4DDD\r\nQ5EEE\r\nQ6FFF\r\n";
// No entry for 146, since the open succeeds and only the seven items are missing.
const std::vector<Report> kSevenMissing{{147, 62}, {148, 62}, {149, 62}, {150, 62},
                                        {151, 62}, {152, 62}, {153, 62}};
const Calls kNoCalls{"", "", "", "", "", ""};

// In the two-byte row the literal is split before "a.txt" because a hex escape takes every hex
// digit that follows: unsplit, the "a" would be read as part of \xBB. The "r" after \xB6 is no hex
// digit, so that name needs no split.
const BomCase kBomCases[] = {
    {"the mark before seven lines", kBom + kExampleLines, "C:\\Logs\\heard.txt", kExampleCalls, {}},
    {"the mark before a quoted path: the quote still opens the item", kBom + "\"C:\\My Logs\\a,b.txt\",Q1AAA,Q2BBB,Q3CCC,Q4DDD,Q5EEE,Q6FFF",
     "C:\\My Logs\\a,b.txt", kExampleCalls, {}},
    {"the mark before blanks: they are skipped as ever", kBom + "  a.txt,Q1AAA,Q2BBB,Q3CCC,Q4DDD,Q5EEE,Q6FFF", "a.txt",
     kExampleCalls, {}},
    {"the mark before a line end: the first item is empty, the rest shift", kBom + "\r\nQ1AAA,Q2BBB,Q3CCC,Q4DDD,Q5EEE,Q6FFF",
     "", {"Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q5EEE", "Q6FFF"}, {}},
    {"the mark alone reads as an empty file", kBom, "", kNoCalls, kSevenMissing},
    {"the mark, then byte 26: as a file that begins with the end mark", kBom + "\x1A" + kExampleLines, "", kNoCalls,
     kSevenMissing},
    {"a second mark is the first item's", kBom + kBom + "a.txt,Q1AAA,Q2BBB,Q3CCC,Q4DDD,Q5EEE,Q6FFF", kBom + "a.txt",
     kExampleCalls, {}},
    {"the mark in front of a later item stays in it", "a.txt," + kBom + "Q1AAA,Q2BBB,Q3CCC,Q4DDD,Q5EEE,Q6FFF", "a.txt",
     {kBom + "Q1AAA", "Q2BBB", "Q3CCC", "Q4DDD", "Q5EEE", "Q6FFF"}, {}},
    {"two bytes of a mark are no mark", "\xEF\xBB" "a.txt,Q1AAA,Q2BBB,Q3CCC,Q4DDD,Q5EEE,Q6FFF", "\xEF\xBB" "a.txt",
     kExampleCalls, {}},
    {"a name in UTF-8 after the mark keeps its bytes", kBom + "C:\\J\xC3\xB6rg\\spots.log,Q1AAA,Q2BBB,Q3CCC,Q4DDD,Q5EEE,Q6FFF",
     "C:\\J\xC3\xB6rg\\spots.log", kExampleCalls, {}},
};

class SetupByteOrderMark : public ::testing::TestWithParam<BomCase> {};

TEST_P(SetupByteOrderMark, IsNoPartOfTheFirstItem) {
    const BomCase& c = GetParam();
    SCOPED_TRACE(c.why);
    // With blocks of one byte the mark arrives over three reads, so it must be recognised across
    // block ends. In the two-byte row the mismatch shows only at the "a", and the two bytes before
    // it must still reach the item. The 1 is spelled as std::size_t because both list elements
    // need the same type for deduction.
    for (const std::size_t blockSize : {ItemReader::kDefaultBlockSize, std::size_t{1}}) {
        SCOPED_TRACE(blockSize == 1 ? "read byte by byte" : "read in blocks");
        testing::MemoryFiles files;
        files.add(kSetupFileName, c.content);
        ErrorState errors;
        RecordingChecker checker(errors, RecordingChecker::Mode::AnswerYes);
        StepRunner steps(errors, checker);
        ItemReader reader(errors, files, blockSize);
        // Fresh for each block size, so values from the first run cannot make the second one pass.
        SetupData setup = previousPass();

        readSetup(steps, reader, setup);

        EXPECT_EQ(setup.logPath, c.logPath);
        EXPECT_EQ(setup.watchedCalls, c.calls);
        EXPECT_EQ(checker.reports, c.reports);
        EXPECT_FALSE(reader.isOpen(1));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SetupByteOrderMark, ::testing::ValuesIn(kBomCases));

}  // namespace
}  // namespace kestrel
