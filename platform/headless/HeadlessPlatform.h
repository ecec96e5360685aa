// HeadlessPlatform: the whole platform in process, for tests and tools.
//
// Owns a virtual clock, an in-memory window, scripted message boxes, the
// menu and shell layers, POSIX files and a process whose end is an ordinary
// return from run(). Everything runs on the calling thread: the control
// thread's body runs inside run(), and the stop watcher's ticks and the
// scripted input run from the clock's sleeps at their virtual times.
//
//     HeadlessPlatform headless;
//     headless.keyAt(1500, 27, 1);           // Escape after the first pass
//     headless.keyAt(3000, 'x', 45);
//     auto code = headless.run([](platform::Platform& p) { runProgram(p); });
//     // code == 0; headless.window().picture() holds the last picture.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Platform.h"
#include "platform/headless/HeadlessDialogs.h"
#include "platform/headless/HeadlessMenus.h"
#include "platform/headless/HeadlessProcess.h"
#include "platform/headless/HeadlessShell.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/VirtualClock.h"
#include "platform/posix/PosixFiles.h"

namespace kestrel::platform {

class HeadlessPlatform {
public:
    // `backslash`: what a backslash in a path is to the files (PosixFiles.h);
    // by default a separator, as to the Windows program this stands in for.
    explicit HeadlessPlatform(Backslash backslash = Backslash::Separator);
    ~HeadlessPlatform();
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    Platform& platform() { return platform_; }

    // Runs `main` (normally runProgram) until the process ends: the exit
    // code, or nothing when the run was cut off by the time or box limit.
    std::optional<std::uint32_t> run(const std::function<void(Platform&)>& main);

    // Scripted input at virtual times (milliseconds since the start).
    void at(std::int64_t atMs, std::function<void()> event) { clock_.at(atMs, std::move(event)); }
    void keyAt(std::int64_t atMs, std::uint8_t charCode, std::uint8_t scanCode);
    void pauseAt(std::int64_t atMs);
    void closeAt(std::int64_t atMs);

    VirtualClock& clock() { return clock_; }
    const VirtualClock& clock() const { return clock_; }
    HeadlessWindow& window() { return window_; }
    const HeadlessWindow& window() const { return window_; }
    HeadlessDialogs& dialogs() { return dialogs_; }
    const HeadlessDialogs& dialogs() const { return dialogs_; }
    HeadlessMenus& menus() { return menus_; }
    const HeadlessMenus& menus() const { return menus_; }
    HeadlessShell& shell() { return shell_; }
    const HeadlessShell& shell() const { return shell_; }
    HeadlessProcess& process() { return process_; }
    const HeadlessProcess& process() const { return process_; }
    Files& files() { return *files_; }

    // Forgets what the parts recorded so far that grows with every pass
    // (the message boxes shown, the menu queries): a tool that runs for
    // months calls it after each refresh.
    void forgetRecords() {
        dialogs_.forgetBoxes();
        menus_.forgetQueries();
    }

    // Why the last run was cut off, when it was.
    const char* abortReason() const { return abortReason_; }

private:
    VirtualClock clock_;
    HeadlessWindow window_;
    HeadlessDialogs dialogs_{clock_};
    HeadlessMenus menus_;
    HeadlessShell shell_;
    HeadlessProcess process_{clock_};
    std::unique_ptr<Files> files_;
    Platform platform_;
    const char* abortReason_ = nullptr;
};

}  // namespace kestrel::platform
