// HeadlessProcess: the process functions for tests and tools.
//
// The control thread does not get a thread of its own: startControlThread
// keeps the body and runUntilExit runs it on the caller's thread, after the
// window and the companion are in place. The companion (stop watcher) ticks
// from the virtual clock's sleeps. exitProcess throws ProcessEnded, which
// unwinds the control thread back to HeadlessPlatform::run; that is the one
// exception that ever passes through the program's code, and only here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/headless/VirtualClock.h"

namespace kestrel::platform {

// The end of the process, carried up to HeadlessPlatform::run.
struct ProcessEnded {
    std::uint32_t code = 0;
};

class HeadlessProcess final : public Process {
public:
    explicit HeadlessProcess(VirtualClock& clock) : clock_(clock) {}

    std::string programPath() override { return programPath_; }
    void setCurrentDirectory(const std::string& folder) override;
    void selectExtendedPrecision() override;
    void startCompanion(std::function<void()> tick, std::uint32_t periodMs) override;
    void startControlThread(std::function<void()> body) override;
    [[noreturn]] void runUntilExit() override;
    [[noreturn]] void exitProcess(std::uint32_t code) override;

    void setProgramPath(std::string path) { programPath_ = std::move(path); }
    // Ticks the companion at this period instead of the one asked for (0:
    // as asked). Each tick presents a whole picture, so a long run in
    // virtual time is cheaper with fewer ticks.
    void setCompanionPeriodMs(std::uint32_t periodMs) { companionOverrideMs_ = periodMs; }
    // When set, setCurrentDirectory really changes the current directory
    // (the render tool reads files relative to the program's folder).
    void applyDirectoryChanges(bool apply) { applyDirectory_ = apply; }

    const std::vector<std::string>& directories() const { return directories_; }
    int precisionSelections() const { return precisionSelections_; }
    bool companionStarted() const { return companionPeriodMs_ != 0; }
    // The period the program asked for.
    std::uint32_t companionPeriodMs() const { return companionPeriodMs_; }
    // The order in which the program started its parts: "control", "companion".
    const std::vector<std::string>& starts() const { return starts_; }

private:
    VirtualClock& clock_;
    std::string programPath_ = "C:\\Kestrel\\kestrel.exe";
    bool applyDirectory_ = false;
    std::vector<std::string> directories_;
    int precisionSelections_ = 0;
    std::uint32_t companionPeriodMs_ = 0;
    std::uint32_t companionOverrideMs_ = 0;
    std::function<void()> controlThread_;
    std::vector<std::string> starts_;
};

}  // namespace kestrel::platform
