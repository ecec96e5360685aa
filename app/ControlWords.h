// ControlWords: the single words the three threads share.
//
// Each word has one writer and is read by another thread, so each is an
// atomic on its own; there is no lock and no word depends on another.
//
//   exitRequest  set by the window thread (close button, Ctrl+Break), by
//                the control thread (No in the error report, the key that
//                ends the closing prompt) and by the desktop backend's
//                watchers of the session's end (a stop signal, the lost
//                display); read by the stop watcher. Only ever set.
//   stopRequest  set by the stop watcher when it takes up an exit request;
//                read by the control thread in checkEvents and endProgram.
//   suspended    set by the window thread for the Pause key, cleared by the
//                window thread at the next key; read by the control thread.
//   parked       set by the control thread when it parks for good; read by
//                the stop watcher, which then ends the process.
//
// The event flag lives in ErrorState beside the pending error. An exit
// request also rings the stop watcher's bell, when there is one: a stop
// watcher that sleeps while nothing changes takes it up at once.
#pragma once

#include <atomic>

#include "platform/Platform.h"

namespace kestrel {

struct ControlWords {
    std::atomic<bool> exitRequest{false};
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> suspended{false};
    std::atomic<bool> parked{false};

    // Set once, before the threads start.
    platform::WakeUp* watcherBell = nullptr;

    void requestExit() {
        exitRequest.store(true, std::memory_order_release);
        if (watcherBell != nullptr) watcherBell->ring();
    }
    bool exitRequested() const { return exitRequest.load(std::memory_order_acquire); }
    bool stopRequested() const { return stopRequest.load(std::memory_order_acquire); }
    bool isSuspended() const { return suspended.load(std::memory_order_acquire); }
    bool isParked() const { return parked.load(std::memory_order_acquire); }
};

}  // namespace kestrel
