/*
 * Opens disk files for reading and serves reads at given offsets. openForReading checks and
 * converts the path, opens it, rejects what is not a disk file, and hands the handle to a
 * Win32File, which closes it when destroyed. Failures come back as enum values translated from
 * GetLastError, not as exceptions.
 */
#include "platform/win32/Win32Files.h"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace kestrel::platform {

namespace {

OpenFailure openFailureFrom(DWORD error) {
    switch (error) {
        case ERROR_PATH_NOT_FOUND:
            return OpenFailure::PathNotFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return OpenFailure::AccessDenied;
        case ERROR_INVALID_DRIVE:
        case ERROR_NOT_READY:
            return OpenFailure::DeviceUnavailable;
        default:
            return OpenFailure::Other;
    }
}

ReadFailure readFailureFrom(DWORD error) {
    return (error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION) ? ReadFailure::AccessDenied
                                                                           : ReadFailure::Other;
}

// Sole owner of the handle; copying is deleted because two owners would close it twice.
class Win32File : public File {
public:
    explicit Win32File(HANDLE handle) : handle_(handle) {}
    ~Win32File() override { CloseHandle(handle_); }
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

    // Seeks on every call, so reads do not depend on each other's order. The end of the file is
    // not a failure: in a 100-byte file, 20 bytes asked for at offset 90 give got = 10, and at
    // offset 100 got = 0, both with None.
    ReadFailure readAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got) override {
        got = 0;
        LARGE_INTEGER where;
        where.QuadPart = static_cast<LONGLONG>(offset);
        if (!SetFilePointerEx(handle_, where, nullptr, FILE_BEGIN)) return readFailureFrom(GetLastError());
        // ReadFile takes a 32-bit count, so a larger request is cut down and got tells the caller
        // how much came.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
        DWORD read = 0;
        if (!ReadFile(handle_, buffer, wanted, &read, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) return ReadFailure::None;
            return readFailureFrom(error);
        }
        got = read;
        return ReadFailure::None;
    }

    // Asks the system each time, so growth by another program shows up. A failed query also gives
    // 0, the same as an empty file.
    std::uint64_t currentSize() override {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(handle_, &size) || size.QuadPart < 0) return 0;
        return static_cast<std::uint64_t>(size.QuadPart);
    }

private:
    HANDLE handle_;
};

}  // namespace

std::unique_ptr<File> Win32Files::openForReading(const std::string& path, OpenFailure& why) {
    why = OpenFailure::None;
    if (path.find('\0') != std::string::npos) {
        why = OpenFailure::Other;
        return nullptr;
    }
    std::string native = path;
    std::replace(native.begin(), native.end(), '/', '\\');
    HANDLE handle = CreateFileA(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Read the error before any other system call, which could overwrite it.
        why = openFailureFrom(GetLastError());
        return nullptr;
    }
    // CON, NUL, COM1, \\.\pipe\... open as devices or pipes, whose reads
    // may wait for ever; only a file on a disk is kept.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        why = OpenFailure::NotDiskFile;
        return nullptr;
    }
    return std::make_unique<Win32File>(handle);
}

}  // namespace kestrel::platform
