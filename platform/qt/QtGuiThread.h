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
//
// Once the display is lost (QtSessionEnd), the GUI thread may never run
// its loop again: markGuiThreadGone says so, and from then on nobody waits
// for it. A runOnGuiThread that waits returns without the work, which is
// then never run (if the loop should still come to it, it is skipped), so
// the caller's locals that the work refers to are never touched after the
// caller went on. Work that the GUI thread is running at that moment is
// waited for.
#pragma once

#include <functional>

namespace kestrel::platform {

bool isGuiThread();

// Runs `work` on the GUI thread and returns when it is done; on the GUI
// thread itself, at once. Once the GUI thread is gone, without running it.
void runOnGuiThread(const std::function<void()>& work);

// Queues `work` for the GUI thread and returns at once.
void postToGuiThread(std::function<void()> work);

// The GUI thread will not run its event loop again: stop waiting for it.
// Any thread; for good.
void markGuiThreadGone();
bool guiThreadGone();

}  // namespace kestrel::platform
