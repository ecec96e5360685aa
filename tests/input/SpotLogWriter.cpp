// A stand-in for the decoder program: appends to a spot log from a process
// of its own while a test reads the log.
//
//   spot_log_writer lockstep PATH        appends each block it is sent on
//                                        stdin (4-byte length, then bytes)
//                                        and answers one byte on stdout;
//                                        length 0 or end of input ends it
//   spot_log_writer records PATH N       appends records 1..N, one write each
//   spot_log_writer bytes PATH N SEED    appends records 1..N in pieces of
//                                        random size, cutting records apart
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "tests/support/SpotLogWriterFormat.h"
#include "tests/support/WriterProcess.h"

namespace {

bool readAll(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

using kestrel::testing::writeAll;

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const int fd = ::open(argv[2], O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return 3;

    if (mode == "lockstep") {
        for (;;) {
            std::uint32_t length = 0;
            if (!readAll(0, &length, sizeof length) || length == 0) break;
            std::string block(length, '\0');
            if (!readAll(0, block.data(), length)) return 4;
            if (!writeAll(fd, block.data(), block.size())) return 5;
            if (!writeAll(1, "k", 1)) return 6;
        }
        return 0;
    }

    const int count = argc > 3 ? std::atoi(argv[3]) : 0;
    if (mode == "records") {
        for (int i = 1; i <= count; ++i) {
            const std::string record = kestrel::testing::writerRecord(i);
            if (!writeAll(fd, record.data(), record.size())) return 5;
        }
        return 0;
    }
    if (mode == "bytes") {
        std::string all;
        for (int i = 1; i <= count; ++i) all += kestrel::testing::writerRecord(i);
        std::mt19937 random(argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 1u);
        std::uniform_int_distribution<std::size_t> piece(1, 45);
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t n = std::min(piece(random), all.size() - at);
            if (!writeAll(fd, all.data() + at, n)) return 5;
            at += n;
        }
        return 0;
    }
    return 2;
}
