// A stand-in for the decoder program in the soak test: appends records to
// a spot log at a high rate for a bounded time, and now and then stops in
// the middle of a record for a moment, as a decoder whose buffered output
// is flushed mid-line does.
//
//   soak_writer PATH MILLISECONDS SEED
//
// Appends records 1, 2, ... in batches of eight, a batch about every
// millisecond; about one batch in thirty is followed by one record written
// in two pieces with a pause of one to three milliseconds between them.
// When the time is up it finishes the record it is in and exits 0.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "tests/support/SoakRecord.h"
#include "tests/support/WriterProcess.h"

namespace {

void sleepMicroseconds(long us) {
    timespec ts{us / 1'000'000, (us % 1'000'000) * 1000};
    while (::nanosleep(&ts, &ts) != 0) {
    }
}

}  // namespace

using kestrel::testing::writeAll;

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int fd = ::open(argv[1], O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return 3;
    const auto duration = std::chrono::milliseconds(std::atol(argv[2]));
    std::mt19937 random(static_cast<unsigned>(std::atol(argv[3])));
    const auto start = std::chrono::steady_clock::now();

    long next = 1;
    while (std::chrono::steady_clock::now() - start < duration) {
        std::string batch;
        for (int k = 0; k < 8; ++k) batch += kestrel::testing::soakRecord(next++);
        if (!writeAll(fd, batch)) return 4;
        if (random() % 30 == 0) {
            const std::string record = kestrel::testing::soakRecord(next++);
            const std::size_t cut = 1 + random() % (record.size() - 1);
            if (!writeAll(fd, record.substr(0, cut))) return 4;
            sleepMicroseconds(1000 + static_cast<long>(random() % 2000));
            if (!writeAll(fd, record.substr(cut))) return 4;
        }
        sleepMicroseconds(1000);
    }
    return ::close(fd) == 0 ? 0 : 5;
}
