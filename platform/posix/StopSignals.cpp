#include "platform/posix/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>
#include <utility>

namespace kestrel::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Written once, before the handlers are installed; read by the handlers.
int writeEnd = -1;

extern "C" void onStopSignal(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe (a hundred signals unread) loses this one: the watcher
    // has enough of them to act on.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

}  // namespace

bool watchStopSignals(std::function<void()> stop) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    // The handler must never block in a signal context.
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    writeEnd = ends[1];
    std::thread([readEnd = ends[0], stop = std::move(stop)] {
        for (;;) {
            unsigned char byte = 0;
            const ssize_t got = ::read(readEnd, &byte, 1);
            if (got == 1) {
                stop();
            } else if (got == 0 || errno != EINTR) {
                return;  // cannot happen: the write end stays open for good
            }
        }
    }).detach();

    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool all = true;
    for (const int signal : kSignals) {
        if (::sigaction(signal, &action, nullptr) != 0) all = false;
    }
    return all;
}

}  // namespace kestrel::platform
