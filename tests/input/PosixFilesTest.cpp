// File access of the headless backend: opening by kind of failure, the
// path forms it accepts or refuses, reading at offsets and the live size.
#include "platform/posix/PosixFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "input/ItemReader.h"
#include "tests/support/InputTestSupport.h"

namespace kestrel::platform {
namespace {

using kestrel::testing::ScratchDir;

struct OpenCase {
    std::string relative;  // under the scratch folder
    OpenFailure expected;
    const char* why;
};

TEST(PosixFiles, OpenFailuresByKind) {
    ScratchDir dir;
    dir.file("present.txt", "x");
    std::filesystem::create_directory(dir.path() + "/sub");
    // A missing file and a missing folder both make open fail with ENOENT, so telling them apart
    // takes a look at the path. The last path is 20 bytes long: 12 for /present.txt, the byte 0
    // and 7 more. Without the explicit length the string would end at the byte 0. Cut there, it
    // would name the existing present.txt, so a null result shows the path was refused.
    const OpenCase cases[] = {
        {"/absent.txt", OpenFailure::Other, "file missing in an existing folder"},
        {"/sub/absent.txt", OpenFailure::Other, "file missing in an existing subfolder"},
        {"/nofolder/absent.txt", OpenFailure::PathNotFound, "a folder on the path is missing"},
        {"/present.txt/absent.txt", OpenFailure::PathNotFound, "a file used as a folder"},
        {std::string("/present.txt\0ignored", 20), OpenFailure::Other, "byte 0 would cut the path short"},
    };
    PosixFiles files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Starts as None, which no case expects, so a call that leaves it unset fails the check.
        OpenFailure why = OpenFailure::None;
        EXPECT_EQ(files.openForReading(dir.path() + c.relative, why), nullptr);
        EXPECT_EQ(why, c.expected);
    }
    OpenFailure why = OpenFailure::None;
    EXPECT_EQ(files.openForReading("", why), nullptr);
    EXPECT_EQ(why, OpenFailure::Other) << "an empty path fails like any other";
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/absent.txt")) << "a failed open never creates the file";
}

TEST(PosixFiles, ErrnoKinds) {
    ScratchDir dir;
    struct Case {
        int error;
        std::string path;
        OpenFailure expected;
    };
    // The path decides where one errno has two meanings: ENOENT is PathNotFound only when the
    // folder is missing too, and ENXIO is NotDiskFile when the path names a device file.
    const Case cases[] = {
        {ENOTDIR, "x", OpenFailure::PathNotFound},
        {ENOENT, dir.path() + "/absent.txt", OpenFailure::Other},
        {ENOENT, dir.path() + "/nofolder/absent.txt", OpenFailure::PathNotFound},
        {EACCES, "x", OpenFailure::AccessDenied},
        {EPERM, "x", OpenFailure::AccessDenied},
        {EROFS, "x", OpenFailure::AccessDenied},
        {ENXIO, "x", OpenFailure::DeviceUnavailable},
        {ENODEV, "x", OpenFailure::DeviceUnavailable},
        {ENXIO, "/dev/null", OpenFailure::NotDiskFile},  // a device file whose device is gone
        {EIO, "x", OpenFailure::DeviceUnavailable},
        {EMFILE, "x", OpenFailure::Other},
        {ELOOP, "x", OpenFailure::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(classifyOpenErrno(c.error, c.path), c.expected);
    }
    // Reads are classified without a path. EIO, a device failure at the open, is plain Other here.
    EXPECT_EQ(classifyReadErrno(EACCES), ReadFailure::AccessDenied);
    EXPECT_EQ(classifyReadErrno(EPERM), ReadFailure::AccessDenied);
    EXPECT_EQ(classifyReadErrno(EIO), ReadFailure::Other);
    EXPECT_EQ(classifyReadErrno(EISDIR), ReadFailure::Other);
}

TEST(PosixFiles, BackslashesResolveAndReadsSeeGrowth) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() + "/sub");
    const std::string path = dir.file("sub/log.txt", "abcdef");
    PosixFiles files;
    OpenFailure why = OpenFailure::None;
    // To Linux a backslash is an ordinary character in a name, so this opens only if the backend
    // treats it as a separator.
    auto file = files.openForReading(dir.path() + "\\sub\\log.txt", why);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(why, OpenFailure::None);

    char buffer[16] = {};
    std::size_t got = 0;
    EXPECT_EQ(file->readAt(2, buffer, 3, got), ReadFailure::None);
    EXPECT_EQ(std::string(buffer, got), "cde");
    // Offset 6 equals the size: a success with no bytes, not a failure. The call itself must set
    // got to 0, since it still holds 3 from the read before.
    EXPECT_EQ(file->readAt(6, buffer, 16, got), ReadFailure::None);
    EXPECT_EQ(got, 0u) << "nothing at the end";
    EXPECT_EQ(file->currentSize(), 6u);

    // The temporary stream closes at the end of this statement, so both bytes are in the file
    // before the size is asked: 6 + 2 = 8. The file object opened earlier must see them.
    std::ofstream(path, std::ios::binary | std::ios::app) << "gh";
    EXPECT_EQ(file->currentSize(), 8u) << "the size is asked afresh";
    EXPECT_EQ(file->readAt(6, buffer, 16, got), ReadFailure::None);
    EXPECT_EQ(std::string(buffer, got), "gh");
}

// A log that has grown past 4 GiB, as one kept for years may: on a 32-bit
// system (armhf) positions and sizes must not wrap at 2^31 or 2^32. The
// file is sparse, so the test needs no disk space: a mark past 4 GiB, and
// the place a 32-bit offset would wrap to holds zeros.
TEST(PosixFiles, SizeAndReadsPastFourGiB) {
    static_assert(sizeof(off_t) == 8, "file positions must be 64-bit (_FILE_OFFSET_BITS=64)");
    ScratchDir dir;
    const std::string path = dir.file("big.log", "head");
    // 4294967296 + 1000 = 4294968296, whose low 32 bits are 1000. The value is made 64-bit before
    // the shift because shifting a 32-bit one by 32 is undefined.
    constexpr std::uint64_t kMarkAt = (std::uint64_t{1} << 32) + 1000;
    const std::string mark = "MARK";
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Lengthening the file leaves a hole that reads as zeros after the four bytes of head. The
        // mark then goes exactly at the new end, so the size becomes kMarkAt + 4.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMarkAt)), 0) << "the file system must allow sparse files";
        EXPECT_EQ(::pwrite(fd, mark.data(), mark.size(), static_cast<off_t>(kMarkAt)), 4);
        ::close(fd);
    }
    PosixFiles files;
    OpenFailure why = OpenFailure::None;
    auto file = files.openForReading(path, why);
    ASSERT_NE(file, nullptr) << "a file past 4 GiB opens (no EOVERFLOW)";
    EXPECT_EQ(file->currentSize(), kMarkAt + 4);

    char buffer[8] = {};
    std::size_t got = 0;
    // Eight bytes are asked for and four remain, so a short read is still a success. A wrapped
    // offset would give eight zeros from byte 1000 instead.
    EXPECT_EQ(file->readAt(kMarkAt, buffer, sizeof buffer, got), ReadFailure::None);
    EXPECT_EQ(std::string(buffer, got), mark) << "the read lands past 4 GiB, not wrapped";
    EXPECT_EQ(file->readAt(1000, buffer, 4, got), ReadFailure::None);
    EXPECT_EQ(std::string(buffer, got), std::string(4, '\0')) << "where a wrapped offset would land";
    EXPECT_EQ(file->readAt(kMarkAt + 4, buffer, sizeof buffer, got), ReadFailure::None);
    EXPECT_EQ(got, 0u) << "nothing at the end";
}

// Only a regular file stays open. A folder is refused as Windows refuses
// one; a FIFO (no writer ever comes), a device (/dev/zero never ends) or a
// socket is refused at once, so no read can hold the control thread.
TEST(PosixFiles, OnlyARegularFileOpens) {
    ScratchDir dir;
    const std::string fifo = dir.path() + "/fifo";
    // A blocking open of a FIFO for reading waits for a writer and would hang this test. Mode 0600
    // lets the owner read, so the refusal comes from the kind of file, not from permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir.path() + "/socket";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict comparison leaves a byte of the fixed array for the closing zero, which the {}
    // initialisation has already put there.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct Case {
        std::string path;
        OpenFailure expected;
        std::uint32_t error;
        const char* why;
    };
    // The number is what ItemReader leaves pending: 70 for AccessDenied, 64 for NotDiskFile. Linux
    // lets a folder be opened for reading, so refusing it takes a check of the file's kind.
    const Case cases[] = {
        {dir.path(), OpenFailure::AccessDenied, 70, "a folder: Permission denied, as on Windows"},
        {fifo, OpenFailure::NotDiskFile, 64, "a FIFO without a writer"},
        {"/dev/zero", OpenFailure::NotDiskFile, 64, "a character device that never ends"},
        {"/dev/null", OpenFailure::NotDiskFile, 64, "a character device that is always empty"},
        {socketPath, OpenFailure::NotDiskFile, 64, "a socket"},
    };
    PosixFiles files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        OpenFailure why = OpenFailure::None;
        EXPECT_EQ(files.openForReading(c.path, why), nullptr);
        EXPECT_EQ(why, c.expected);

        // Fresh for each case, so an error left pending by the case before cannot pass for this
        // one's.
        ErrorState errors;
        ItemReader reader(errors, files);
        reader.open(c.path, 1);
        EXPECT_EQ(errors.pendingError(), c.error);
        EXPECT_FALSE(reader.isOpen(1)) << "the channel is not opened";
    }
    ::close(listener);
}

TEST(PosixFiles, ReaderErrorsForMissingFileAndFolder) {
    ScratchDir dir;
    PosixFiles files;
    // Other becomes 53 and PathNotFound becomes 76; the empty path counts as a missing file.
    const std::pair<std::string, std::uint32_t> cases[] = {
        {dir.path() + "/absent.txt", 53},
        {dir.path() + "/nofolder/absent.txt", 76},
        {"", 53},
    };
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path);
        ErrorState errors;
        ItemReader reader(errors, files);
        reader.open(path, 1);
        EXPECT_EQ(errors.pendingError(), error);
    }
}

}  // namespace
}  // namespace kestrel::platform
