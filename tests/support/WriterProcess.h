// For tests that run a writer beside the reader in a process of its own
// (Linux only): the test starts and waits for that process; the writer
// program writes whole buffers. No GoogleTest here, so the writer programs
// can include it too.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

extern char** environ;

namespace kestrel::testing {

// Writes all `size` bytes, however many calls it takes; false on an error.
inline bool writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

inline bool writeAll(int fd, const std::string& bytes) { return writeAll(fd, bytes.data(), bytes.size()); }

// A program started with `args` (args[0] is its path). Its standard input
// and output are the given descriptors, or the test's own when -1. The
// destructor waits for it, so a failed assertion never leaves it behind.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> args, int standardInput = -1, int standardOutput = -1) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (standardInput >= 0) posix_spawn_file_actions_adddup2(&actions, standardInput, 0);
        if (standardOutput >= 0) posix_spawn_file_actions_adddup2(&actions, standardOutput, 1);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        started_ = pid_ > 0;
    }
    ~ChildProcess() { finish(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return started_; }

    // Sends `signal` to the program while it runs; false when it has ended.
    bool sendSignal(int signal) { return running() && ::kill(pid_, signal) == 0; }

    bool running() {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) reap(status);
        return pid_ > 0;
    }

    // Waits for the program to end; its exit status, or -1 when it was not
    // started or did not exit by itself (a signal).
    int finish() {
        if (pid_ > 0) {
            int status = 0;
            pid_t got;
            while ((got = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
            }
            if (got == pid_) {
                reap(status);
            } else {
                pid_ = -1;
            }
        }
        return exitStatus_;
    }

private:
    void reap(int status) {
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid_ = -1;
    bool started_ = false;
    int exitStatus_ = -1;
};

}  // namespace kestrel::testing
