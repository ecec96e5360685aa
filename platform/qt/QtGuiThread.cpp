/*
 * Work reaches the GUI thread as a queued call on the application object, whose event loop then
 * runs it.
 */
#include "platform/qt/QtGuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace kestrel::platform {

bool isGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void runOnGuiThread(const std::function<void()>& work) {
    // A blocking queued call made from the GUI thread itself would deadlock, so there the work
    // runs directly.
    if (isGuiThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection);
}

void postToGuiThread(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace kestrel::platform
