/*
 * Records what the program asks of its process and maps its threads onto the virtual clock and the
 * caller's stack. The companion becomes a periodic clock event, and the control body is stored
 * until runUntilExit calls it.
 */
#include "platform/headless/HeadlessProcess.h"

#include <unistd.h>

#include "platform/posix/X87Precision.h"

namespace kestrel::platform {

void HeadlessProcess::setCurrentDirectory(const std::string& folder) {
    directories_.push_back(folder);
    if (applyDirectory_) (void)::chdir(folder.c_str());
}

void HeadlessProcess::selectExtendedPrecision() {
    ++precisionSelections_;
    selectX87ExtendedPrecision();
}

void HeadlessProcess::startCompanion(std::function<void()> tick, std::uint32_t periodMs) {
    // Keeps the period asked for even when the override sets the real one; companionStarted()
    // relies on it being nonzero.
    companionPeriodMs_ = periodMs;
    starts_.emplace_back("companion");
    clock_.every(companionOverrideMs_ != 0 ? companionOverrideMs_ : periodMs, std::move(tick));
}

void HeadlessProcess::startControlThread(std::function<void()> body) {
    starts_.emplace_back("control");
    controlThread_ = std::move(body);
}

void HeadlessProcess::runUntilExit() {
    // The body normally leaves by an exception, which also skips the loop below.
    if (controlThread_) controlThread_();
    // The control thread never returns; if it did, nothing would end the
    // process but time.
    for (;;) clock_.sleepMs(1000);
}

void HeadlessProcess::exitProcess(std::uint32_t code) { throw ProcessEnded{code}; }

}  // namespace kestrel::platform
