#include "platform/posix/PosixFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

// Sizes and positions past 4 GiB on a 32-bit system too (CMakeLists.txt
// sets _FILE_OFFSET_BITS=64).
static_assert(sizeof(off_t) == 8, "file positions must be 64-bit");

namespace kestrel::platform {

namespace {

class PosixFile : public File {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    ReadFailure readAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got) override {
        got = 0;
        for (;;) {
            const ssize_t n = ::pread(fd_, buffer, count, static_cast<off_t>(offset));
            if (n >= 0) {
                got = static_cast<std::size_t>(n);
                return ReadFailure::None;
            }
            if (errno == EINTR) continue;
            return classifyReadErrno(errno);
        }
    }

    std::uint64_t currentSize() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
        return static_cast<std::uint64_t>(st.st_size);
    }

private:
    int fd_;
};

// The folder that should hold the file of `path` ("." for a bare name).
std::string parentOf(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

OpenFailure classifyOpenErrno(int error, const std::string& path) {
    switch (error) {
        case ENOTDIR:
            return OpenFailure::PathNotFound;
        case ENOENT: {
            if (path.empty()) return OpenFailure::Other;
            struct stat st {};
            const std::string parent = parentOf(path);
            if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return OpenFailure::PathNotFound;
            return OpenFailure::Other;
        }
        case EACCES:
        case EPERM:
        case EROFS:
            return OpenFailure::AccessDenied;
        case ENXIO:
        case ENODEV: {
            // A socket, or a device file without its device: the path names
            // something that is not a file.
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
                return OpenFailure::NotDiskFile;
            }
            return OpenFailure::DeviceUnavailable;
        }
        case EIO:
            return OpenFailure::DeviceUnavailable;
        default:
            return OpenFailure::Other;
    }
}

ReadFailure classifyReadErrno(int error) {
    return (error == EACCES || error == EPERM) ? ReadFailure::AccessDenied : ReadFailure::Other;
}

std::string PosixFiles::shownName(const std::string& path) const {
    std::string native = path;
    if (backslash_ == Backslash::Separator) std::replace(native.begin(), native.end(), '\\', '/');
    if (native.empty() || native.front() == '/') return native;
    std::string folder(4096, '\0');
    if (::getcwd(folder.data(), folder.size()) == nullptr) return native;
    folder.resize(folder.find('\0'));
    return folder == "/" ? "/" + native : folder + "/" + native;
}

std::unique_ptr<File> PosixFiles::openForReading(const std::string& path, OpenFailure& why) {
    why = OpenFailure::None;
    if (path.find('\0') != std::string::npos) {
        why = OpenFailure::Other;
        return nullptr;
    }
    std::string native = path;
    if (backslash_ == Backslash::Separator) std::replace(native.begin(), native.end(), '\\', '/');
    // Read-only; O_NONBLOCK so that a FIFO or device named by mistake cannot
    // hang the control thread in open (it changes nothing for plain files).
    int fd = -1;
    do {
        fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        why = classifyOpenErrno(errno, native);
        return nullptr;
    }
    // What was opened, not what the path named a moment before: the file
    // kept open is the one looked at.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = classifyOpenErrno(errno, native);
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? OpenFailure::AccessDenied : OpenFailure::NotDiskFile;
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
}

}  // namespace kestrel::platform
