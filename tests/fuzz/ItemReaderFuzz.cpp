// The item reader on arbitrary bytes, driven by an arbitrary sequence of its
// operations.
//
// Input: one byte n, then n operation bytes, then the file's content. Each
// operation byte picks an operation (low three bits) and a channel 0, 1 or
// 2 (the next bits; 0 is never valid). Besides the reader's own operations
// the script can answer the pending error (as the report's Yes does), let a
// writer append a byte, and make reads fail from some offset on.
//
// Checked after every operation, beyond "no crash, no hang, no leak":
// - nothing happens while an error is pending (no new error, targets kept);
// - every error raised is one the operation can raise;
// - a text target is empty after its own 62 and unchanged after any other
//   error of its own; an integer target is 0 after any error of its own;
// - the channel table matches what open and close should have left;
// - once the end test is true, and the file has neither grown nor started
//   failing since, it stays true and the next read of either kind gives 62.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <set>
#include <string>

#include "core/ErrorState.h"
#include "input/ItemReader.h"
#include "tests/support/FuzzInput.h"
#include "tests/support/MemoryFiles.h"

namespace {

using kestrel::ErrorState;
using kestrel::ItemReader;
using kestrel::testing::MemoryFiles;
using kestrel::fuzz::InputBytes;

[[noreturn]] void fail(const char* what, int op, std::uint32_t error) {
    std::fprintf(stderr, "item reader invariant broken at operation %d (error %u): %s\n", op, error, what);
    std::abort();
}

void check(bool ok, const char* what, int op, const ErrorState& errors) {
    if (!ok) fail(what, op, errors.pendingError());
}

// Bytes a writer appends: the ones with a role, and a few ordinary ones.
constexpr char kAppendable[] = {'0', '1', '9', ',', '\r', '\n', ' ', '\t', '"', '&', 'H', 'O',
                                '-', '+', '.', 'E', 'd', 'Q', 'x', '\x1a', '\0', 'F', '7', 'z'};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputBytes input(data, size);
    const std::size_t opCount = input.byte();
    const std::string ops = input.take(opCount);

    MemoryFiles files;
    auto file = files.add("log", input.rest());
    files.refuse("nodir\\log", kestrel::platform::OpenFailure::PathNotFound);
    files.refuse("locked", kestrel::platform::OpenFailure::AccessDenied);

    ErrorState errors;
    ItemReader reader(errors, files);
    std::set<std::int32_t> open;  // the channels that should be open
    std::set<std::int32_t> endSeen;  // channels whose end test was true, nothing changed since
    const char* const names[] = {"log", "log", "missing", "nodir\\log", "locked", "log", "log", ""};

    int index = 0;
    for (const char c : ops) {
        ++index;
        const auto b = static_cast<std::uint8_t>(c);
        const std::int32_t channel = (b >> 3) % 3;
        const bool pendingBefore = errors.isPending();
        const std::uint32_t errorBefore = errors.pendingError();
        auto newError = [&] { return pendingBefore ? 0u : errors.pendingError(); };

        switch (b & 7) {
            case 0: {
                const std::string name = names[(b >> 5) & 7];
                reader.open(name, channel);
                if (pendingBefore) break;
                const std::uint32_t e = newError();
                if (channel < 1) {
                    check(e == 52, "open on channel 0 must give 52", index, errors);
                } else if (open.count(channel) != 0) {
                    check(e == 55, "open on an open channel must give 55", index, errors);
                } else if (name == "log") {
                    check(e == 0 || e == 70 || e == 75, "open of an existing file gives only 70 or 75", index, errors);
                    open.insert(channel);
                    endSeen.erase(channel);
                } else {
                    const std::uint32_t expected = name == "nodir\\log" ? 76u : name == "locked" ? 70u : 53u;
                    check(e == expected, "a refused open gives the error of its reason", index, errors);
                }
                break;
            }
            case 1: {
                std::string target = "\x01unchanged";
                reader.readText(channel, target);
                const std::uint32_t e = newError();
                if (pendingBefore) {
                    check(target == "\x01unchanged", "readText acted while an error was pending", index, errors);
                    break;
                }
                check(e == 0 || e == 52 || e == 54 || e == 75 || e == 62 || e == 70, "readText raised an error it cannot raise", index, errors);
                check(channel >= 1 && open.count(channel) ? e != 52 : e == 52, "readText 52 exactly when the channel is not open", index, errors);
                if (e == 62) check(target.empty(), "text target not empty after 62", index, errors);
                if (e != 0 && e != 62) check(target == "\x01unchanged", "text target changed by a failed read", index, errors);
                if (endSeen.count(channel)) check(e == 62, "a read after a true end test must give 62", index, errors);
                if (e == 62 && file->failFrom == UINT64_MAX) {
                    // The item would have begun at the end: the end test agrees.
                    check(reader.atEnd(channel), "end test false right after 62", index, errors);
                }
                break;
            }
            case 2: {
                std::int16_t target = 12345;
                reader.readInteger16(channel, target);
                const std::uint32_t e = newError();
                if (pendingBefore) {
                    check(target == 12345, "readInteger16 acted while an error was pending", index, errors);
                    break;
                }
                check(e == 0 || e == 52 || e == 54 || e == 75 || e == 62 || e == 6 || e == 70, "readInteger16 raised an error it cannot raise", index, errors);
                check(channel >= 1 && open.count(channel) ? e != 52 : e == 52, "readInteger16 52 exactly when the channel is not open", index, errors);
                if (e != 0) check(target == 0, "integer target not 0 after its own error", index, errors);
                if (endSeen.count(channel)) check(e == 62, "a read after a true end test must give 62", index, errors);
                break;
            }
            case 3: {
                const bool end = reader.atEnd(channel);
                const bool isOpen = channel >= 1 && open.count(channel) != 0;
                if (!isOpen) {
                    check(end, "end test false on a channel that is not open", index, errors);
                    check(pendingBefore ? errors.pendingError() == errorBefore : errors.pendingError() == 52, "end test on a closed channel must raise 52", index, errors);
                    break;
                }
                check(errors.pendingError() == errorBefore, "end test on an open channel raised an error", index, errors);
                if (endSeen.count(channel)) check(end, "end test went from true to false with nothing appended", index, errors);
                if (end && file->failFrom == UINT64_MAX) endSeen.insert(channel);
                break;
            }
            case 4:
                reader.close(channel);
                check(errors.pendingError() == errorBefore, "close raised an error", index, errors);
                if (!pendingBefore) {
                    open.erase(channel);
                    endSeen.erase(channel);
                }
                break;
            case 5:
                // The report answered Yes.
                errors.clearPending();
                errors.clearEventFlag();
                break;
            case 6:
                file->content.push_back(kAppendable[(b >> 3) % sizeof kAppendable]);
                endSeen.clear();
                break;
            case 7:
                if ((b >> 3) == 0) {
                    file->failFrom = UINT64_MAX;
                } else {
                    const std::uint64_t back = (b >> 4) & 7;
                    file->failFrom = file->content.size() > back ? file->content.size() - back : 0;
                    file->failure = (b & 8) ? kestrel::platform::ReadFailure::AccessDenied
                                            : kestrel::platform::ReadFailure::Other;
                }
                endSeen.clear();
                break;
        }
        for (std::int32_t ch = 0; ch <= 2; ++ch) {
            check(reader.isOpen(ch) == (open.count(ch) != 0), "channel table differs from the opens and closes", index, errors);
        }
    }
    reader.closeAll();
    return 0;
}
