/*
 * Runs Qt's event loop on the calling thread and the program's work on detached threads. An exit
 * request from another thread goes through the loop, and both the loop's end and the request's own
 * fallback finish in endNow.
 */
#include "platform/qt/QtProcess.h"

#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/posix/ProgramFile.h"
#include "platform/posix/X87Precision.h"
#include "platform/qt/QtGuiThread.h"

namespace kestrel::platform {

namespace {

constexpr auto kLoopStopWait = std::chrono::seconds(2);
constexpr auto kGoneCheck = std::chrono::milliseconds(10);

// _Exit writes out no buffers, so the C++ streams are flushed first, then the C ones.
[[noreturn]] void endNow(std::uint32_t code) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(code));
}

}  // namespace

std::string QtProcess::programPath() { return given_ ? programPath_ : programFilePath(); }

void QtProcess::setCurrentDirectory(const std::string& folder) { (void)::chdir(folder.c_str()); }

void QtProcess::selectExtendedPrecision() { selectX87ExtendedPrecision(); }

void QtProcess::startCompanion(std::function<void()> tick, std::uint32_t periodMs) {
    // The period is the pause between ticks, not their spacing: a 30 ms tick with a period of 100
    // starts about every 130 ms.
    std::thread([tick = std::move(tick), periodMs] {
        for (;;) {
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
        }
    }).detach();
}

void QtProcess::startControlThread(std::function<void()> body) {
    std::thread([body = std::move(body)] { body(); }).detach();
}

void QtProcess::runUntilExit() {
    const int code = QCoreApplication::exec();
    endNow(static_cast<std::uint32_t>(code));
}

void QtProcess::exitProcess(std::uint32_t code) {
    // The GUI thread cannot wait here for a loop that it runs itself.
    if (isGuiThread() || guiThreadGone()) endNow(code);
    postToGuiThread([code] { QCoreApplication::exit(static_cast<int>(code)); });
    // The display may be lost meanwhile: the loop then never stops.
    const auto until = std::chrono::steady_clock::now() + kLoopStopWait;
    while (!guiThreadGone() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(kGoneCheck);
    }
    // Reached only if the GUI thread has not ended the process during the wait.
    endNow(code);
}

}  // namespace kestrel::platform
