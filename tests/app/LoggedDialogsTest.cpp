// Error reports as one line for a log: the line's form, and LoggedDialogs
// writing it before the box shows (so a box left open is in the log too),
// ending it with the answer, and passing the box's own answer on.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/LoggedDialogs.h"
#include "app/RuntimeErrorReport.h"
#include "platform/headless/HeadlessDialogs.h"
#include "platform/headless/VirtualClock.h"
#include "tests/support/MemoryFiles.h"

namespace kestrel {
namespace {

// reportLine puts ": " between caption and text and swaps each line break character for one blank,
// so the line is always two characters longer than both parts together: "a\r\nb" has four
// characters and stays four as "a  b". The separator is written even when the text is empty.
TEST(ReportLine, LineBreaksBecomeBlanks) {
    struct Case {
        std::string caption;
        std::string text;
        std::string line;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"Unhandled Error #53", "Line:146\nFile not found\nContinue?", "Unhandled Error #53: Line:146 File not found Continue?",
         "the error report"},
        {"Critical Error", "Cannot find dynamic library file", "Critical Error: Cannot find dynamic library file",
         "a text of one line"},
        {"Caption", "a\r\nb", "Caption: a  b", "a CR LF is two blanks: nothing is merged"},
        {"Caption", "", "Caption: ", "an empty text"},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what tells which case
        // failed.
        SCOPED_TRACE(c.why);
        EXPECT_EQ(reportLine(c.caption, c.text), c.line);
    }
}

// The log is compared at two moments: from inside the first box, when the report must be there
// without answer or line end, and after all three boxes, when each line is complete.
TEST(LoggedDialogs, WritesEachBoxBeforeShowingItThenItsAnswer) {
    platform::VirtualClock clock;
    platform::HeadlessDialogs boxes(clock);
    std::ostringstream log;
    LoggedDialogs dialogs(boxes, log);
    // The policy runs while messageBox is still waiting for its answer, which makes it the place
    // to see what was written beforehand. It serves the first box only: the later ones take queued
    // answers, and its fixed expectation would fail on the longer log.
    boxes.setPolicy([&](const platform::ShownBox&) {
        EXPECT_EQ(log.str(), "Unhandled Error #52: Line:147 Bad file name or number Continue?")
            << "the report comes before the box, its answer after";
        return platform::Answer::No;
    });
    const auto report = RuntimeErrorReport::forError(52, 147);
    EXPECT_EQ(dialogs.messageBox(report.caption, report.text, platform::Buttons::YesNo), platform::Answer::No);
    boxes.queueAnswer(platform::Answer::Yes);
    EXPECT_EQ(dialogs.messageBox("Unhandled Error #62", "Line:242\nInput past end of file\nContinue?",
                                 platform::Buttons::YesNo),
              platform::Answer::Yes);
    // NotShown is logged in words and still reaches the caller unchanged, so a box that never
    // appeared can be told from an answered one.
    boxes.queueAnswer(platform::Answer::NotShown);
    EXPECT_EQ(dialogs.messageBox("Critical Error", "Cannot find dynamic library file", platform::Buttons::Ok),
              platform::Answer::NotShown);
    EXPECT_EQ(log.str(),
              "Unhandled Error #52: Line:147 Bad file name or number Continue? -> No\n"
              "Unhandled Error #62: Line:242 Input past end of file Continue? -> Yes\n"
              "Critical Error: Cannot find dynamic library file -> not shown\n");
    // Stops the test here on a wrong count, because the indexing below would otherwise read past
    // the end.
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[0].caption, "Unhandled Error #52");
    EXPECT_EQ(boxes.boxes()[0].text, report.text) << "the box itself keeps its line breaks";
}

// The report of a failed open names the file; no other line does.
TEST(LoggedDialogs, NamesTheFileOfAFailedOpenInItsReportOnly) {
    platform::VirtualClock clock;
    platform::HeadlessDialogs boxes(clock);
    testing::MemoryFiles files;
    files.add("here.log", "x");
    // The function supplies the path for the note by plain prefixing, so "~/radio/mylog.txt" is
    // reported as "/folder/~/radio/mylog.txt". The open itself still finds "here.log" under its
    // bare name.
    FailedOpenNote noted(files, [](const std::string& path) { return "/folder/" + path; });
    std::ostringstream log;
    // Opens must go through the same FailedOpenNote that is handed over here, since that object
    // carries the failed name from the open to the next report.
    LoggedDialogs dialogs(boxes, log, &noted);
    platform::OpenFailure why{};
    const auto report = [&](std::uint32_t error, std::uint32_t statement) {
        const auto r = RuntimeErrorReport::forError(error, statement);
        // Queued before the call, because messageBox takes its answer before it returns; one
        // answer per box leaves none over for the next.
        boxes.queueAnswer(platform::Answer::Yes);
        dialogs.messageBox(r.caption, r.text, platform::Buttons::YesNo);
    };

    EXPECT_EQ(noted.openForReading("~/radio/mylog.txt", why), nullptr);
    report(76, 239);
    report(52, 240);  // the note went with the open's own report
    // This failure is never reported: the successful open after it drops the note, so the report
    // for error 62 names no file.
    EXPECT_EQ(noted.openForReading("gone.log", why), nullptr);
    EXPECT_NE(noted.openForReading("here.log", why), nullptr);
    report(62, 242);  // an open succeeded since the failed one
    // Leaves a note pending across the Ok box, to be used by the report for error 53.
    EXPECT_EQ(noted.openForReading("gone.log", why), nullptr);
    boxes.queueAnswer(platform::Answer::Ok);
    dialogs.messageBox("Critical Error", "Cannot find dynamic library file", platform::Buttons::Ok);
    report(53, 239);  // a box without Yes and No leaves the note alone

    // The file note stands before the arrow, as part of the report and not of the answer.
    EXPECT_EQ(log.str(),
              "Unhandled Error #76: Line:239 Path not found Continue? (file: /folder/~/radio/mylog.txt) -> Yes\n"
              "Unhandled Error #52: Line:240 Bad file name or number Continue? -> Yes\n"
              "Unhandled Error #62: Line:242 Input past end of file Continue? -> Yes\n"
              "Critical Error: Cannot find dynamic library file -> OK\n"
              "Unhandled Error #53: Line:239 File not found Continue? (file: /folder/gone.log) -> Yes\n");
    EXPECT_EQ(boxes.boxes()[0].text, "Line:239\nPath not found\nContinue?") << "the box keeps its exact text";
}

// fileNote begins with a blank so that it can follow a report line directly. A control character
// becomes a backslash, x and two hex digits, so a tab (9) reads \x09, while an empty name is
// spelled out as "no name".
TEST(FileNote, ShowsWhatTheNameHolds) {
    struct Case {
        std::string name;
        std::string note;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"/home/op/spots.log", " (file: /home/op/spots.log)", "a plain name"},
        {"", " (file: no name)", "an empty first line of the setup file"},
        {"/home/op/spots.log\t", " (file: /home/op/spots.log\\x09)", "a stray control character is shown"},
        {"/home/op/J\xC3\xB6rg", " (file: /home/op/J\xC3\xB6rg)", "bytes above 127 pass as they are"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(fileNote(c.name), c.note);
    }
}

}  // namespace
}  // namespace kestrel
