/*
 * Passes functions to the thread that owns the QCoreApplication through Qt's event queue, and
 * frees waiting callers once that thread is marked gone. Caller and queued function share a
 * Handover whose mutex is held while the work runs, so giving up and running exclude each other.
 */
#include "platform/qt/QtGuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kestrel::platform {

namespace {

std::atomic<bool> gone{false};

// A waiting call handed to the GUI thread: done once it ran, abandoned once
// its caller stopped waiting. Under the mutex the two never overlap with
// the work itself.
struct Handover {
    std::mutex mutex;
    std::condition_variable doneOrGone;
    bool done = false;
    bool abandoned = false;
};

constexpr auto kGoneCheck = std::chrono::milliseconds(20);

}  // namespace

bool isGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void runOnGuiThread(const std::function<void()>& work) {
    if (isGuiThread()) {
        work();
        return;
    }
    if (guiThreadGone()) return;
    auto handover = std::make_shared<Handover>();
    // `work` is held by reference, which is valid because the caller stays until done or abandoned
    // is set; the handover is shared because the queued function may outlive the call.
    postToGuiThread([handover, &work] {
        std::lock_guard lock(handover->mutex);
        if (handover->abandoned) return;
        work();
        handover->done = true;
        handover->doneOrGone.notify_all();
    });
    std::unique_lock lock(handover->mutex);
    while (!handover->done) {
        // markGuiThreadGone wakes nobody, so the flag is polled every 20 ms. Returning from the
        // wait needs the mutex, so work already running finishes first and is seen as done.
        if (handover->doneOrGone.wait_for(lock, kGoneCheck, [&] { return handover->done; })) break;
        if (guiThreadGone()) {
            handover->abandoned = true;
            return;
        }
    }
}

void postToGuiThread(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void markGuiThreadGone() { gone.store(true, std::memory_order_release); }

bool guiThreadGone() { return gone.load(std::memory_order_acquire); }

}  // namespace kestrel::platform
