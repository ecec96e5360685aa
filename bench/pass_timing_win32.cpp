// kestrel-pass-timing.exe FOLDER [REPEAT] [full|grow]: the refresh pass of
// kestrel.exe, timed on Windows (or under Wine).
//
// FOLDER is one of kestrel-bench's folders (setup file and spot log). The
// pass is composed from the program's components on the Win32 file access
// and clock that kestrel.exe uses, without a window: the window thread and
// the presentation take no part in the pass on the control thread. The
// first pass is a warm-up; the best and the median of the next REPEAT
// (default 5) are printed, with the peak working set of the process.
// "full" reads the whole log at every pass (resuming off); "grow" appends
// 100 records to the log before each timed pass (outside the timing), so
// run it on a copy of the folder.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchLog.h"
#include "bench/ComposedPass.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Files.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kestrel-pass-timing FOLDER [REPEAT] [full|grow]\n");
        return 2;
    }
    const int repeat = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string mode = argc > 3 ? argv[3] : "";
    if (!SetCurrentDirectoryA(argv[1])) {
        std::fprintf(stderr, "kestrel-pass-timing: no folder %s\n", argv[1]);
        return 2;
    }
    kestrel::platform::Win32Clock clock;
    kestrel::platform::Win32Files files;
    kestrel::bench::ComposedPass pass(files, clock,
                                      mode == "full" ? kestrel::RefreshPass::Resume::Off : kestrel::RefreshPass::Resume::On);

    std::vector<double> seconds;
    for (int i = 0; i <= repeat; ++i) {
        if (i > 0 && mode == "grow") kestrel::bench::appendBenchRecords("spots.log", 100, 1000 + static_cast<std::uint64_t>(i));
        const auto start = std::chrono::steady_clock::now();
        pass.run();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (i > 0) seconds.push_back(s);
    }
    std::sort(seconds.begin(), seconds.end());
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    std::printf("%s: best %.4f s, median %.4f s, peak working set %.1f MB, reports %u, last call %s\n", argv[1],
                seconds.front(), seconds[seconds.size() / 2], static_cast<double>(counters.PeakWorkingSetSize) / 1048576.0,
                pass.reports(), pass.record().call.c_str());
    return pass.reports() == 0 ? 0 : 1;
}
