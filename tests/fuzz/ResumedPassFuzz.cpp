// A refresh pass that resumes against the pass from the start, driven by
// the fuzz input: every choice of the scenario (the first files, each
// change between passes, the checkpoint interval, the reader's block size)
// takes its bytes from the input, and after every pass the two rigs must
// agree on the picture, the text state, the others list, the record and
// every report with the picture it was shown over.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/FuzzInput.h"
#include "tests/support/ResumeScenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel::testing;
    kestrel::fuzz::InputBytes input(data, size);
    // A choice past the end of the input is 0: the scenario runs dry into
    // "nothing changed" rather than stopping.
    const Source pick = [&input](std::uint32_t n) -> std::uint32_t {
        if (n <= 1) return 0;
        const std::uint32_t raw = n <= 256 ? input.byte() : input.word();
        return raw % n;
    };

    const ScenarioMix mix = pick(4) == 0 ? ScenarioMix{12, 16} : ScenarioMix{};
    MemoryFiles files;
    startScenario(files, pick, mix);
    const std::uint64_t interval = 1 + pick(200);
    const std::size_t blockSize = pick(2) == 0 ? 1 + pick(40) : kestrel::ItemReader::kDefaultBlockSize;
    PassRig resuming(files, kestrel::RefreshPass::Resume::On, interval, blockSize);
    PassRig plain(files, kestrel::RefreshPass::Resume::Off, 1, kestrel::ItemReader::kDefaultBlockSize);

    const std::uint32_t passes = 2 + pick(10);
    std::string changes = "start";
    for (std::uint32_t p = 0; p < passes; ++p) {
        if (p > 0) changes += ", " + changeFiles(files, pick, mix);
        const PassOutcome a = resuming.pass();
        const PassOutcome b = plain.pass();
        const std::string difference = firstDifference(a, b);
        if (!difference.empty()) {
            std::fprintf(stderr, "pass %u%s: %s\nchanges: %s\n", p + 1, a.resumed ? " (resumed)" : "",
                         difference.c_str(), changes.c_str());
            std::abort();
        }
    }
    return 0;
}
