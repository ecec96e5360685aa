// PosixFiles: file access through POSIX calls, shared by the headless and
// the desktop backends.
//
// Files are opened read-only (never created, written or locked); another
// process may keep appending while one is open, and currentSize asks the
// system each time. What a backslash in a path is depends on who asks: the
// headless backend stands in for the Windows program (tests, kestrel-render),
// so there a backslash becomes a slash and a log path written on Windows
// still resolves; the desktop program uses a path as written, where a
// backslash is an ordinary character of a file name.
//
// Failure kinds follow the reasons the system gives: a missing directory on
// the path is PathNotFound (ENOTDIR, or ENOENT when the parent directory is
// itself missing), refused access is AccessDenied, an unavailable device is
// DeviceUnavailable, anything else (the file itself missing included) is
// Other. A path holding byte 0 is refused as Other before the system sees it,
// since the system would silently read it only up to that byte.
//
// Only a regular file is kept open. The open never waits (O_NONBLOCK, so a
// FIFO without a writer opens at once), and what it opened is then looked
// at: a directory is refused as AccessDenied, as Windows refuses one; a
// FIFO, device or socket as NotDiskFile, since reading it may never end
// (/dev/zero) or wait for a writer that never comes.
#pragma once

#include <memory>
#include <string>

#include "platform/Platform.h"

namespace kestrel::platform {

enum class Backslash {
    Separator,  // "logs\spots.log" opens logs/spots.log
    Character,  // "logs\spots.log" opens the file of that name
};

class PosixFiles : public Files {
public:
    explicit PosixFiles(Backslash backslash = Backslash::Separator) : backslash_(backslash) {}
    std::unique_ptr<File> openForReading(const std::string& path, OpenFailure& why) override;
    // The file `path` names, as a report line shows it: the path as opened
    // (backslashes read as the backend reads them), a relative one after
    // the current directory. An empty path stays empty.
    std::string shownName(const std::string& path) const;

private:
    Backslash backslash_;
};

// The kind of an open failure, from errno and the path as opened.
OpenFailure classifyOpenErrno(int error, const std::string& path);
// The kind of a read failure, from errno.
ReadFailure classifyReadErrno(int error);

}  // namespace kestrel::platform
