// A whole program run on the headless backend, up to the end of its first
// refresh pass, with an arbitrary setup file and an arbitrary spot log.
//
// Input: a 16-bit length L and a mode byte, then L bytes of setup file, then
// the log. The setup file is "KestrelUS003.set"; whatever non-empty path it
// names opens the log (an empty path fails, as a missing file does). The
// mode byte can make the setup file or the log missing, or make the log's
// reads fail from some offset on.
//
// Every report is answered Yes, up to a bound; the next is answered No, so
// the report loop of a missing log ends too. Checked, beyond "no crash, no
// hang, no leak": the run ends with exit code 0; every message box is an
// error report whose caption, statement and message agree, and whose error
// is one that its statement can raise; no other step reports anything.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "app/Program.h"
#include "platform/headless/HeadlessPlatform.h"
#include "tests/support/FuzzInput.h"
#include "tests/support/MemoryFiles.h"

namespace {

using kestrel::platform::Answer;
using kestrel::platform::Buttons;
using kestrel::platform::ShownBox;

constexpr std::size_t kReportsAnsweredYes = 40;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "refresh pass invariant broken: %s\n", what.c_str());
    std::abort();
}

const std::map<std::uint32_t, std::string>& messages() {
    static const std::map<std::uint32_t, std::string> table{
        {5, "Illegal function call"}, {6, "Overflow"},          {52, "Bad file name or number"},
        {53, "File not found"},       {54, "Bad file mode"},    {55, "File already open"},
        {62, "Input past end of file"}, {64, "Bad file name"},  {68, "Device unavailable"},
        {70, "Permission denied"},    {75, "Path/File access error"}, {76, "Path not found"}};
    return table;
}

// The errors each statement of a refresh pass can report.
std::set<std::uint32_t> errorsOf(std::uint32_t statement) {
    if (statement == 146 || statement == 239) return {53, 76, 70, 68, 64, 75};
    if (statement >= 147 && statement <= 153) return {52, 62, 70, 75};
    if (statement == 240) return {52, 62, 70, 75};
    if (statement == 241) return {52};
    if (statement == 242) return {52, 62, 6, 70, 75};
    return {};
}

void checkBox(const ShownBox& box) {
    if (box.buttons != Buttons::YesNo) fail("a box that is not an error report: " + box.caption);
    const std::string prefix = "Unhandled Error #";
    if (box.caption.rfind(prefix, 0) != 0) fail("caption " + box.caption);
    const std::uint32_t error = static_cast<std::uint32_t>(std::strtoul(box.caption.c_str() + prefix.size(), nullptr, 10));
    if (box.text.rfind("Line:", 0) != 0) fail("text " + box.text);
    const auto firstBreak = box.text.find('\n');
    const std::uint32_t statement = static_cast<std::uint32_t>(std::strtoul(box.text.c_str() + 5, nullptr, 10));
    const auto it = messages().find(error);
    if (it == messages().end()) fail("error without a message: " + box.caption);
    const std::string expected = "Line:" + std::to_string(statement) + "\n" + it->second + "\nContinue?";
    if (firstBreak == std::string::npos || box.text != expected) fail("report text: " + box.text);
    if (errorsOf(statement).count(error) == 0) {
        fail("error " + std::to_string(error) + " reported at statement " + std::to_string(statement));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kestrel::fuzz::InputBytes input(data, size);
    const std::size_t setupLength = input.word();
    const std::uint8_t mode = input.byte();
    const std::string setup = input.take(setupLength);
    const std::string log = input.rest();

    kestrel::testing::MemoryFiles files;
    if ((mode & 4) == 0) files.add(kestrel::kSetupFileName, setup);
    auto logFile = std::make_shared<kestrel::testing::MemoryFileState>();
    logFile->content = log;
    switch (mode & 3) {
        case 1:  // the log is missing: three reports, and the pass ends
            break;
        case 2:
            logFile->failFrom = static_cast<std::uint64_t>(mode >> 3) * 7;
            logFile->failure = (mode & 0x80) ? kestrel::platform::ReadFailure::AccessDenied
                                             : kestrel::platform::ReadFailure::Other;
            files.setFallback(logFile);
            break;
        default:
            files.setFallback(logFile);
            break;
    }

    kestrel::platform::HeadlessPlatform headless;
    // The stop watcher ticks rarely, so no picture is taken before the
    // refresh pass ends: the run is about reading, and a picture costs more
    // than a whole pass. After a No its first tick ends the run.
    headless.process().setCompanionPeriodMs(30'000);
    kestrel::platform::Platform platform{headless.clock(), files,           headless.window(), headless.dialogs(),
                                         headless.menus(), headless.shell(), headless.process()};
    std::size_t reports = 0;
    headless.dialogs().setPolicy([&](const ShownBox& box) {
        checkBox(box);
        return ++reports > kReportsAnsweredYes ? Answer::No : Answer::Yes;
    });

    bool refreshed = false;
    kestrel::ProgramOptions options;
    options.afterPass = [&](kestrel::Program& program, bool refreshPass) {
        (void)program;
        // The end of the process, as the headless backend carries it, at
        // once: the way out through the stop watcher is not what this
        // target is about.
        if (refreshPass) {
            refreshed = true;
            throw kestrel::platform::ProcessEnded{0};
        }
    };
    const auto code = headless.run([&](kestrel::platform::Platform&) { kestrel::runProgram(platform, options); });
    if (!code) fail(std::string("the run was cut off: ") + (headless.abortReason() ? headless.abortReason() : "?"));
    if (*code != 0) fail("exit code " + std::to_string(*code));
    if (!refreshed && reports <= kReportsAnsweredYes) fail("the run ended before its refresh pass without a No");
    return 0;
}
