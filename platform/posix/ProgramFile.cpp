#include "platform/posix/ProgramFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace kestrel::platform {

std::string programFilePath() {
    const std::string path = programFileRealPath();
    return path.empty() ? path : cuttableProgramPath(path);
}

std::string programFileRealPath() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        // readlink cuts silently when the buffer is full: grow and ask again.
        buffer.resize(buffer.size() * 2);
    }
}

std::string cuttableProgramPath(const std::string& path) {
    if (path.find_first_of("\\:") == std::string::npos) return path;
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    std::string name = path.substr(slash + 1);
    std::replace(name.begin(), name.end(), '\\', '_');
    std::replace(name.begin(), name.end(), ':', '_');
    // Never closed: the path handed out stays valid for the whole run. A
    // descriptor for the path alone: nothing can be read or written through it.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    return "/proc/self/fd/" + std::to_string(fd) + "/" + name;
}

}  // namespace kestrel::platform
