/*
 * Turns stop signals and a lost display into the same exit request. A signal only raises it; a
 * lost-display message or a call of exit() goes on into endWithoutDisplay, which does not return.
 * watchSessionEnd has to run first, since it stores the sink that this path uses.
 */
#include "platform/qt/QtSessionEnd.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/posix/StopSignals.h"
#include "platform/qt/QtGuiThread.h"

namespace kestrel::platform {

namespace {

// Qt's own words: X11 (xcb), then Wayland's two.
constexpr std::string_view kDisplayLostStarts[] = {
    "The X11 connection broke",
    "The Wayland connection broke",
    "The Wayland connection experienced a fatal error",
};

// Bounds each of the two waits, so a lost display ends the process after about one second at the
// latest.
constexpr auto kStepBound = std::chrono::milliseconds(500);
constexpr auto kStepCheck = std::chrono::milliseconds(5);

// Set once, on the GUI thread, before any handler can come to it.
InputSink* sessionSink = nullptr;
QtMessageHandler previousHandler = nullptr;
std::atomic<bool> ending{false};

[[noreturn]] void endProcess() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

[[noreturn]] void endWithoutDisplay() {
    // exchange gives back the old value, so exactly one thread gets false and goes on, even when
    // two arrive together.
    if (ending.exchange(true)) {
        // The first thread here ends the process.
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    sessionSink->exitRequested();
    const auto takeUpBy = std::chrono::steady_clock::now() + kStepBound;
    while (!sessionSink->exitTakenUp() && std::chrono::steady_clock::now() < takeUpBy) {
        std::this_thread::sleep_for(kStepCheck);
    }
    markGuiThreadGone();
    // The stop watcher ends the process meanwhile, once the control thread
    // has parked.
    std::this_thread::sleep_for(kStepBound);
    endProcess();
}

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The message is passed on first, because the check below may never return.
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
    }
    if (isDisplayLostMessage(message.toStdString())) endWithoutDisplay();
}

extern "C" void onExitCalled() { endWithoutDisplay(); }

}  // namespace

bool isDisplayLostMessage(std::string_view message) {
    for (const std::string_view start : kDisplayLostStarts) {
        // substr stops at the message's end, so a shorter message simply fails to match; the text
        // has to stand at the very start.
        if (message.substr(0, start.size()) == start) return true;
    }
    return false;
}

void watchSessionEnd(InputSink& sink) {
    // A second call would get onQtMessage back as its own previous handler, and each message would
    // then recurse without end.
    if (sessionSink != nullptr) return;
    sessionSink = &sink;
    watchStopSignals([&sink] { sink.exitRequested(); });
    previousHandler = qInstallMessageHandler(onQtMessage);
    std::atexit(onExitCalled);
}

}  // namespace kestrel::platform
