// QtGuiThread: how the other threads reach the GUI thread.
//
// Qt widgets may be touched only on the thread that made the QApplication
// (the GUI thread, the program's main thread, which runs the event loop).
// The control thread and the stop watcher hand work to it as functions run
// by its event loop: runOnGuiThread waits until the work is done,
// postToGuiThread does not. The GUI thread itself never waits for another
// thread, so a waiting caller always gets its answer while the event loop
// runs. Work handed over before the event loop starts runs as soon as it
// starts; work handed over after it has ended never runs (the process is
// ending then).
#pragma once

#include <functional>

namespace kestrel::platform {

bool isGuiThread();

// Runs `work` on the GUI thread and returns when it is done; on the GUI
// thread itself, at once.
void runOnGuiThread(const std::function<void()>& work);

// Queues `work` for the GUI thread and returns at once.
void postToGuiThread(std::function<void()> work);

}  // namespace kestrel::platform
