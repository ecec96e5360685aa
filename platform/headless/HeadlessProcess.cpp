#include "platform/headless/HeadlessProcess.h"

#include <unistd.h>

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

namespace kestrel::platform {

void HeadlessProcess::setCurrentDirectory(const std::string& folder) {
    directories_.push_back(folder);
    if (applyDirectory_) (void)::chdir(folder.c_str());
}

void HeadlessProcess::selectExtendedPrecision() {
    ++precisionSelections_;
#if defined(__i386__) || defined(__x86_64__)
    // Linux starts the x87 unit in extended precision already; set it anyway
    // so a test that changed it cannot leak into the next.
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    word = static_cast<fpu_control_t>((word & ~static_cast<fpu_control_t>(_FPU_EXTENDED | _FPU_DOUBLE | _FPU_SINGLE)) | _FPU_EXTENDED);
    _FPU_SETCW(word);
#endif
}

void HeadlessProcess::startCompanion(std::function<void()> tick, std::uint32_t periodMs) {
    companionPeriodMs_ = periodMs;
    starts_.emplace_back("companion");
    clock_.every(companionOverrideMs_ != 0 ? companionOverrideMs_ : periodMs, std::move(tick));
}

void HeadlessProcess::startControlThread(std::function<void()> body) {
    starts_.emplace_back("control");
    controlThread_ = std::move(body);
}

void HeadlessProcess::runUntilExit() {
    if (controlThread_) controlThread_();
    // The control thread never returns; if it did, nothing would end the
    // process but time.
    for (;;) clock_.sleepMs(1000);
}

void HeadlessProcess::exitProcess(std::uint32_t code) { throw ProcessEnded{code}; }

}  // namespace kestrel::platform
