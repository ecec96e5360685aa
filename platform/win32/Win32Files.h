// Win32Files: file access for the Windows program, through kernel32.
//
// Files are opened with CreateFileA for reading only, OPEN_EXISTING (never
// created), shared for reading and writing so that the program keeping the
// spot log goes on appending while it is read. Forward slashes become
// backslashes before Windows sees the path. A path holding byte 0 is refused
// as Other, since CreateFileA would read it only up to that byte.
//
// A name that CreateFileA cannot open and whose bytes are valid UTF-8 with
// a character above 127 (a setup file saved by Notepad as UTF-8) is opened
// once more by its UTF-16 form with CreateFileW, with the same sharing; the
// failure then reported is that of the second open. An ASCII name, and one
// that opens in the ANSI code page, never takes that way.
//
// GetLastError is mapped by kind: ERROR_PATH_NOT_FOUND is PathNotFound;
// access denied, write protection, sharing and lock violations are
// AccessDenied; an invalid drive or a drive not ready is DeviceUnavailable;
// everything else (the file itself missing included) is Other. Read
// failures: access denied and lock violation are AccessDenied, else Other.
//
// A name such as CON, NUL, COM1, \\.\COM1 or \\.\pipe\name opens a device
// or a pipe, whose reads may block the control thread for ever: a handle
// whose GetFileType is not FILE_TYPE_DISK is closed again at once and the
// open fails as NotDiskFile. A folder fails in CreateFileA itself
// (ERROR_ACCESS_DENIED).
#pragma once

#include <memory>
#include <string>

#include "platform/Platform.h"

namespace kestrel::platform {

class Win32Files : public Files {
public:
    std::unique_ptr<File> openForReading(const std::string& path, OpenFailure& why) override;
};

}  // namespace kestrel::platform
