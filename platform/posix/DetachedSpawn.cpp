/*
 * Starts a child with posix_spawnp and leaves its pid to a detached thread that reaps it. The
 * spawn attributes are prepared first, and a failure there or in the spawn returns false before
 * the thread exists. So ended can be called only for a child that did start.
 */
#include "platform/posix/DetachedSpawn.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace kestrel::platform {

namespace {

// posix_spawnattr_t with its destruction tied to scope.
class SpawnAttributes {
public:
    SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attributes_) == 0; }
    ~SpawnAttributes() {
        // Only an initialised attribute object may be destroyed.
        if (ok_) ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    bool ok() const { return ok_; }
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
    bool ok_ = false;
};

}  // namespace

bool spawnDetached(const std::vector<std::string>& argv, std::function<void(int status)> ended) {
    if (argv.empty() || argv.front().empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers go into argv's own strings, which outlive the spawn call; the list must end
    // with a null pointer.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    SpawnAttributes attributes;
    if (!attributes.ok()) return false;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // Each flag switches on one of the attributes set below, which would be ignored without it.
    // Process group 0 means a new group numbered by the child's own pid.
    const auto flags = static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (::posix_spawnattr_setflags(attributes.get(), flags) != 0 ||
        ::posix_spawnattr_setpgroup(attributes.get(), 0) != 0 ||
        ::posix_spawnattr_setsigmask(attributes.get(), &none) != 0 ||
        ::posix_spawnattr_setsigdefault(attributes.get(), &defaults) != 0) {
        return false;
    }

    pid_t child = 0;
    // glibc reports a failed exec (program not found, not executable) as
    // the result of posix_spawnp itself, and then no child is left.
    if (::posix_spawnp(&child, args[0], nullptr, attributes.get(), args.data(), environ) != 0) return false;

    // Captures by value, since the caller may have returned long before the child ends. ended runs
    // on this thread, so what it touches must allow for that.
    std::thread([child, ended = std::move(ended)] {
        int status = 0;
        pid_t waited = 0;
        while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        // When waitpid fails for a reason other than EINTR there is no status to report, and ended
        // is not called.
        if (!ended || waited != child) return;
        // An exit with 3 reports 3; an end by SIGTERM (15) reports 143.
        if (WIFEXITED(status)) ended(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) ended(128 + WTERMSIG(status));
    }).detach();
    return true;
}

}  // namespace kestrel::platform
