/*
 * Decides where the program runs and, for an installed one, makes its per-user folder ready.
 * placeToRun drives it: installedSamplesFolder tells an installed program from one in a folder of
 * its own, userKestrelFolder picks the target, and prepareUserFolder fills it or only refreshes
 * the help. Files are written completely and synced under no name or a hidden one, and only then
 * get their real name. Failures travel back as an error text built from errno, except in the help
 * refresh, which stays silent.
 */
#include "platform/posix/UserFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/ProgramFile.h"

namespace kestrel::platform {

namespace {

// These two names must match the entries in kUserFolderFiles: prepareUserFolder copies by that
// list but tests for kSetupFile to learn whether an earlier run got to its end.
constexpr const char* kSetupFile = "KestrelUS003.set";
constexpr const char* kHelpFile = "Kestrel Help.txt";

// Null and the empty string both count as not absolute, so an unset environment variable can be
// passed straight in.
bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "/usr/bin/kestrel" gives "/usr/bin", "/kestrel" gives "/", and a name without a slash gives an
// empty string.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Reads errno, so call it right after the failing call, before any cleanup that could change
// errno.
std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Closes a descriptor when it goes.
class Descriptor {
public:
    // Takes the result of open as it is: a negative value is kept for the caller to test through
    // get() and is never closed. Copying is deleted because two owners would close the same number
    // twice.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Makes `folder` and its missing parents with mode 0700; one that exists
// (a link to a folder included) is fine.
bool makeFolders(const std::string& folder, std::string& error) {
    // Each prefix that ends before a slash, then the whole path, is made in turn:
    // "/home/u/.config" tries "/home", "/home/u" and "/home/u/.config". Starting at 1 skips the
    // leading slash.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
        error = systemError("cannot make the folder", part);
        return false;
    }
    // mkdir also reports EEXIST for a plain file, so the end result is checked here; stat follows
    // links, which lets a link to a folder pass.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "not a folder: " + folder;
        return false;
    }
    return true;
}

// write may take fewer bytes than asked, so the rest is offered again until nothing is left; an
// interrupted call is simply repeated.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool copyContents(int from, int to) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        if (!writeAll(to, buffer.data(), static_cast<std::size_t>(got))) return false;
    }
}

// Copies `source` to `name` in the folder open as `folder`, unless the
// folder already holds an entry of that name (a dangling link included).
bool copyIfMissing(const std::string& source, int folder, const std::string& folderPath, const std::string& name,
                   std::string& error) {
    struct stat existing {};
    // Looks at the entry itself rather than what a link points to, so even a dangling link counts
    // as present.
    if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) return true;
    const std::string target = folderPath + "/" + name;
    const Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        error = systemError("cannot read", source);
        return false;
    }
    // A file of no name, which a crash leaves nowhere; where the file system
    // cannot make one, a hidden file beside the target, removed after.
    std::string hidden;
    int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        // For spots.log the pattern ends in "/.spots.log.new-XXXXXX"; mkostemp replaces the six X
        // in place, and cutting off the folder and its slash leaves the name for the calls
        // relative to `folder`. mkostemp makes the file with mode 0600, hence the fchmod.
        hidden = "." + name + ".new-XXXXXX";
        std::string pattern = folderPath + "/" + hidden;
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        hidden = pattern.substr(folderPath.size() + 1);
        if (fd >= 0) (void)::fchmod(fd, 0644);
    }
    const Descriptor out(fd);
    if (out.get() < 0) {
        error = systemError("cannot write in", folderPath);
        return false;
    }
    bool linked = false;
    // The data is synced before the file gets its name, so a crash cannot leave the name on
    // contents that never reached the disk.
    if (copyContents(in.get(), out.get()) && ::fsync(out.get()) == 0) {
        // link, unlike rename, fails when the name exists: a file that
        // appeared meanwhile is kept.
        int status = 0;
        if (hidden.empty()) {
            // A file without a name can be linked only through its descriptor; AT_SYMLINK_FOLLOW
            // makes linkat take the file behind the /proc entry instead of the entry itself.
            const std::string self = "/proc/self/fd/" + std::to_string(out.get());
            status = ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
        } else {
            status = ::linkat(folder, hidden.c_str(), folder, name.c_str(), 0);
        }
        linked = status == 0 || errno == EEXIST;
    }
    // The message must be built before unlinkat, which may change errno. Removing the hidden name
    // leaves the target intact, since both are links to one file.
    if (!linked) error = systemError("cannot write", target);
    if (!hidden.empty()) (void)::unlinkat(folder, hidden.c_str(), 0);
    return linked;
}

// True when the two open files hold the same bytes.
bool sameContents(int a, int b) {
    struct stat infoA {};
    struct stat infoB {};
    if (::fstat(a, &infoA) != 0 || ::fstat(b, &infoB) != 0 || infoA.st_size != infoB.st_size) return false;
    std::vector<char> bufferA(64 * 1024);
    std::vector<char> bufferB(64 * 1024);
    // pread works from its own offset and leaves the file positions alone. A file of 150000 bytes
    // is compared in pieces of at most 65536 bytes, and the read that returns 0 ends the loop as
    // equal. A read error or a shorter piece from `b` counts as different.
    for (off_t at = 0;;) {
        const ssize_t gotA = ::pread(a, bufferA.data(), bufferA.size(), at);
        if (gotA < 0) return false;
        if (gotA == 0) return true;
        const ssize_t gotB = ::pread(b, bufferB.data(), static_cast<std::size_t>(gotA), at);
        if (gotB != gotA || std::memcmp(bufferA.data(), bufferB.data(), static_cast<std::size_t>(gotA)) != 0) {
            return false;
        }
        at += gotA;
    }
}

// The help follows the installed version: a plain file `name` in the folder
// whose bytes differ from `source` is replaced by a copy of it, in one step
// (a hidden file beside it, renamed over it), and a missing one is put
// there. A link, or anything but a plain file, is left as it is, and so is
// everything when a step fails: the old help still opens.
void followInstalled(const std::string& source, int folder, const std::string& folderPath, const std::string& name) {
    struct stat existing {};
    if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        std::string ignored;
        // Only a truly missing entry is filled in; after another error, such as a refused lookup,
        // nothing is known about the entry and it is left alone.
        if (errno == ENOENT) (void)copyIfMissing(source, folder, folderPath, name, ignored);
        return;
    }
    if (!S_ISREG(existing.st_mode)) return;
    const Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    // O_NOFOLLOW makes this fail if a link has taken the file's place since the check above, and
    // the help is then left as it is.
    const Descriptor old(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.get() < 0 || old.get() < 0 || sameContents(in.get(), old.get())) return;
    std::string pattern = folderPath + "/." + name + ".new-XXXXXX";
    const Descriptor out(::mkostemp(pattern.data(), O_CLOEXEC));
    if (out.get() < 0) return;
    const std::string hidden = pattern.substr(folderPath.size() + 1);
    const bool copied = ::fchmod(out.get(), 0644) == 0 && ::lseek(in.get(), 0, SEEK_SET) == 0 &&
                        copyContents(in.get(), out.get()) && ::fsync(out.get()) == 0;
    // The rename is tried only after a complete, synced copy. Once it succeeds the hidden name no
    // longer exists, so there is something to remove only on failure.
    if (!copied || ::renameat(folder, hidden.c_str(), folder, name.c_str()) != 0) {
        (void)::unlinkat(folder, hidden.c_str(), 0);
    }
}

std::string passwordHome() {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A user without an entry gives status 0 with `found` null, so both are tested. The strings of
    // `entry` lie in `buffer`, so the folder is returned as a std::string copy.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    return isAbsolute(found->pw_dir) ? found->pw_dir : std::string();
}

}  // namespace

// "/usr/bin/kestrel" leads to "/usr/share/kestrel", and "/bin/kestrel" to "/share/kestrel", where
// the prefix "/" is dropped to avoid a double slash. A setup file beside the program wins over the
// samples, and samples without a setup file do not count.
std::string installedSamplesFolder(const std::string& programPath) {
    const std::string bin = folderOf(programPath);
    if (bin.empty() || folderOf(bin).empty() || bin.substr(bin.find_last_of('/') + 1) != "bin") return {};
    if (isRegularFile(bin + "/" + kSetupFile)) return {};
    const std::string prefix = folderOf(bin);
    const std::string samples = (prefix == "/" ? std::string() : prefix) + "/share/kestrel";
    return isRegularFile(samples + "/" + kSetupFile) ? samples : std::string();
}

std::string userKestrelFolder(const char* xdgConfigHome, const char* home) {
    if (isAbsolute(xdgConfigHome)) return std::string(xdgConfigHome) + "/kestrel";
    const std::string homeFolder = isAbsolute(home) ? std::string(home) : passwordHome();
    if (homeFolder.empty()) return {};
    return homeFolder + "/.config/kestrel";
}

// The setup file's presence decides between the two paths. The copy loop stops at the first
// failure, so the setup file, last in the list, appears only after the others are in place. A
// failed help refresh does not fail the start.
bool prepareUserFolder(const std::string& samples, const std::string& folder, std::string& error) {
    if (!makeFolders(folder, error)) return false;
    const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        error = systemError("cannot open the folder", folder);
        return false;
    }
    struct stat existing {};
    if (::fstatat(dir.get(), kSetupFile, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        followInstalled(samples + "/" + kHelpFile, dir.get(), folder, kHelpFile);
        return true;
    }
    for (const char* name : kUserFolderFiles) {
        if (!copyIfMissing(samples + "/" + name, dir.get(), folder, name, error)) return false;
    }
    return true;
}

RunPlace placeToRun(const std::string& programPath, const std::string& name, const char* xdgConfigHome,
                    const char* home) {
    RunPlace place;
    const std::string samples = installedSamplesFolder(programPath);
    if (samples.empty()) {
        // An unknown program path stays empty here without an error text, unlike the failures
        // below.
        place.programPath = programPath.empty() ? std::string() : cuttableProgramPath(programPath);
        return place;
    }
    const std::string folder = userKestrelFolder(xdgConfigHome, home);
    if (folder.empty()) {
        place.error = "no home folder to keep your Kestrel folder in (HOME is not set)";
        return place;
    }
    if (!prepareUserFolder(samples, folder, place.error)) return place;
    // The file `name` is not created; the path only has to lead to the user's folder.
    place.programPath = cuttableProgramPath(folder + "/" + name);
    place.userFolder = true;
    if (place.programPath.empty()) place.error = systemError("cannot open the folder", folder);
    return place;
}

}  // namespace kestrel::platform
