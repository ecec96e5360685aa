// kestrel-bench: time and memory of one refresh pass over long spot logs.
//
//   kestrel-bench [--dir DIR] [--repeat N] [--only NAME] [--inline]
//
// Generates (once) the benchmark folders under DIR (default: bench-logs in
// the current directory), each a setup file and a spot log:
//   empty      the header only: the baseline of memory
//   1e4        10^4 records, 3,000 distinct calls
//   1e5        10^5 records, 3,000 distinct calls
//   1e6        10^6 records, 3,000 distinct calls
//   1e6-100k   10^6 records, 10^5 distinct calls (an others list of ~600 KB)
//
// The table measures the pass that reads the whole log (resuming off), as
// every pass did before resuming existed. Each folder is measured in a
// child process of its own, so that its peak
// resident memory (ru_maxrss from wait4) is that run's alone. The child runs
// the real Program on the headless backend, as kestrel-render does, with the
// real file reader on the real file. The first refresh pass is a warm-up;
// the next N are timed from the end of the ordinary pass before each to the
// end of the refresh pass itself, so a timed interval holds the menu poll,
// setup file, frame and legend, the whole log read and plotted, the key
// check and the pause (virtual time: no real sleep). The presentation
// companion is stretched to one tick an hour: on the headless backend it
// would otherwise present 500 pictures in every ten-second cycle, which
// costs the real program nothing on the control thread (there it is
// another thread) but would dominate a single-threaded measurement.
//
// Beside each log the best of N runs of `wc -l` on the same file, and the
// ratio. --only NAME measures one folder; --inline runs it in this process
// (for a profiler) and prints only its times.
//
// --resume measures the refresh pass that starts where the last one stood,
// on logs of 10^6 and 10^7 records (1e7 is about 200 MB, made once), each
// in child processes of its own: the pass reading the whole log every time
// (resuming off: today's pass), then with resuming on the pass over the
// unchanged log, the pass after 100 records were appended, and the pass
// after a letter in the middle of the log was changed in place (a full
// pass). The change before a pass is made outside the timed interval.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "bench/BenchLog.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Case {
    const char* name;
    kestrel::bench::LogShape shape;
};

// What happens to the log between two refresh passes.
enum class Change { None, Append100, RewriteMiddle };

const std::vector<Case>& cases() {
    static const std::vector<Case> all{
        {"empty", {0, 3000, 11}},
        {"1e4", {10'000, 3000, 12}},
        {"1e5", {100'000, 3000, 13}},
        {"1e6", {1'000'000, 3000, 14}},
        {"1e6-100k", {1'000'000, 100'000, 15}},
    };
    return all;
}

const std::vector<Case>& resumeCases() {
    static const std::vector<Case> all{
        {"1e6", {1'000'000, 3000, 14}},
        {"1e7", {10'000'000, 3000, 17}},
    };
    return all;
}

// What a child sends back.
struct PassTimes {
    double bestSeconds = 0;
    double medianSeconds = 0;
    double bestCpuSeconds = 0;  // the control thread's processor time, same pass as best
    std::uint32_t reports = 0;
    std::uint32_t passes = 0;
};

// Processor time of this thread: on a shared machine it leaves out the time
// other processes held the core.
double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool prepareFolder(const fs::path& folder, const kestrel::bench::LogShape& shape) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path log = folder / "spots.log";
    const fs::path done = folder / ".complete";
    if (fs::exists(done) && fs::exists(log)) return true;
    std::ofstream(folder / "KestrelUS003.set", std::ios::binary) << kestrel::bench::benchSetupText("spots.log");
    if (!kestrel::bench::writeBenchLog(log.string(), shape)) return false;
    std::ofstream(done) << shape.records << '\n';
    return true;
}

// Runs the program in `folder` for 1 + repeat refresh passes, making
// `change` to the log after each.
PassTimes measurePasses(const fs::path& folder, int repeat, Change change = Change::None,
                        kestrel::RefreshPass::Resume resume = kestrel::RefreshPass::Resume::Off) {
    kestrel::platform::HeadlessPlatform headless;
    headless.process().setProgramPath((folder / "kestrel.exe").string());
    headless.process().applyDirectoryChanges(true);
    headless.process().setCompanionPeriodMs(3'600'000);
    headless.clock().setTimeLimitMs(3'000'000'000LL);

    PassTimes times;
    headless.dialogs().setPolicy([&](const kestrel::platform::ShownBox& box) {
        ++times.reports;
        std::fprintf(stderr, "report: %s: %s\n", box.caption.c_str(), box.text.c_str());
        return box.buttons == kestrel::platform::Buttons::YesNo ? kestrel::platform::Answer::Yes
                                                                 : kestrel::platform::Answer::Ok;
    });

    std::vector<std::pair<double, double>> seconds;  // wall, processor
    Clock::time_point previousEnd = Clock::now();
    double previousCpu = threadCpuSeconds();
    int refreshes = 0;
    kestrel::ProgramOptions options;
    options.resume = resume;
    options.afterPass = [&](kestrel::Program&, bool refreshPass) {
        const Clock::time_point now = Clock::now();
        const double cpu = threadCpuSeconds();
        if (refreshPass && ++refreshes > 1) {
            seconds.emplace_back(std::chrono::duration<double>(now - previousEnd).count(), cpu - previousCpu);
        }
        if (refreshes == 1 + repeat) headless.process().exitProcess(0);
        if (refreshPass) {
            const std::string log = (folder / "spots.log").string();
            if (change == Change::Append100) kestrel::bench::appendBenchRecords(log, 100, 1000 + refreshes);
            if (change == Change::RewriteMiddle) kestrel::bench::rewriteBenchLogMiddle(log);
        }
        previousEnd = Clock::now();
        previousCpu = threadCpuSeconds();
    };
    kestrel::Program program(headless.platform(), options);
    headless.run([&](kestrel::platform::Platform&) { program.run(); });

    std::sort(seconds.begin(), seconds.end());
    if (!seconds.empty()) {
        times.bestSeconds = seconds.front().first;
        times.bestCpuSeconds = seconds.front().second;
        times.medianSeconds = seconds[seconds.size() / 2].first;
    }
    times.passes = static_cast<std::uint32_t>(seconds.size());
    return times;
}

struct ChildResult {
    PassTimes times;
    long maxRssKb = 0;
    bool ok = false;
};

ChildResult measureInChild(const fs::path& folder, int repeat, Change change = Change::None,
                           kestrel::RefreshPass::Resume resume = kestrel::RefreshPass::Resume::Off) {
    ChildResult result;
    int fds[2];
    if (::pipe(fds) != 0) return result;
    const pid_t pid = ::fork();
    if (pid < 0) return result;
    if (pid == 0) {
        ::close(fds[0]);
        const PassTimes times = measurePasses(folder, repeat, change, resume);
        const ssize_t n = ::write(fds[1], &times, sizeof times);
        ::_exit(n == static_cast<ssize_t>(sizeof times) ? 0 : 1);
    }
    ::close(fds[1]);
    const ssize_t n = ::read(fds[0], &result.times, sizeof result.times);
    ::close(fds[0]);
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return result;
    result.maxRssKb = usage.ru_maxrss;
    result.ok = n == static_cast<ssize_t>(sizeof result.times) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// Best wall time of `repeat` runs of wc -l on the file.
double timeWcLines(const fs::path& file, int repeat) {
    double best = 1e9;
    for (int i = 0; i < repeat; ++i) {
        const Clock::time_point start = Clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::FILE* null = std::freopen("/dev/null", "w", stdout);
            (void)null;
            ::execlp("wc", "wc", "-l", file.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

int usage() {
    std::fprintf(stderr, "usage: kestrel-bench [--dir DIR] [--repeat N] [--only NAME] [--inline] [--resume]\n");
    return 2;
}

// The table of --resume. The logs that are changed are copies, made afresh
// for each run, so the prepared log stays as generated.
int measureResume(const fs::path& dir, int repeat, const std::string& only) {
    using kestrel::RefreshPass;
    std::printf("%-5s %10s %8s | %9s %7s | %9s %6s | %9s %6s | %9s %7s | %7s %7s\n", "log", "bytes", "wc -l s", "full s",
                "ratio", "same s", "ratio", "+100 s", "ratio", "middle s", "vs full", "RSS MB", "+MB");
    std::fflush(stdout);
    for (const Case& c : resumeCases()) {
        if (!only.empty() && only != c.name) continue;
        const fs::path folder = dir / c.name;
        if (!prepareFolder(folder, c.shape)) return 2;
        const fs::path work = dir / (std::string(c.name) + "-changed");
        const auto fresh = [&] {
            std::error_code ec;
            fs::create_directories(work, ec);
            fs::copy_file(folder / "KestrelUS003.set", work / "KestrelUS003.set", fs::copy_options::overwrite_existing, ec);
            fs::copy_file(folder / "spots.log", work / "spots.log", fs::copy_options::overwrite_existing, ec);
            return !ec;
        };
        const ChildResult full = measureInChild(folder, repeat, Change::None, RefreshPass::Resume::Off);
        const ChildResult same = measureInChild(folder, repeat, Change::None, RefreshPass::Resume::On);
        if (!fresh()) return 2;
        const ChildResult grown = measureInChild(work, repeat, Change::Append100, RefreshPass::Resume::On);
        if (!fresh()) return 2;
        const ChildResult middle = measureInChild(work, repeat, Change::RewriteMiddle, RefreshPass::Resume::On);
        if (!full.ok || !same.ok || !grown.ok || !middle.ok) {
            std::fprintf(stderr, "kestrel-bench: a run over %s failed\n", c.name);
            return 1;
        }
        const double wc = timeWcLines(folder / "spots.log", std::max(repeat, 5));
        const long peak = std::max({same.maxRssKb, grown.maxRssKb, middle.maxRssKb});
        std::printf("%-5s %10llu %8.4f | %9.4f %7.1f | %9.4f %6.2f | %9.4f %6.2f | %9.4f %+6.1f%% | %7.1f %+7.1f\n", c.name,
                    static_cast<unsigned long long>(fs::file_size(folder / "spots.log")), wc, full.times.bestSeconds,
                    full.times.bestSeconds / wc, same.times.bestSeconds, same.times.bestSeconds / wc,
                    grown.times.bestSeconds, grown.times.bestSeconds / wc, middle.times.bestSeconds,
                    100.0 * (middle.times.bestSeconds / full.times.bestSeconds - 1.0),
                    static_cast<double>(peak) / 1024.0, static_cast<double>(peak - full.maxRssKb) / 1024.0);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir = "bench-logs";
    int repeat = 5;
    std::string only;
    bool inlineRun = false;
    bool resumeTable = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::atoi(argv[++i]);
            if (repeat < 1 || repeat > 200) return usage();
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "--inline") {
            inlineRun = true;
        } else if (arg == "--resume") {
            resumeTable = true;
        } else {
            return usage();
        }
    }
    dir = fs::absolute(dir);
    if (resumeTable) return measureResume(dir, repeat, only);

    std::printf("%-9s %9s %10s %10s %12s %9s %8s %9s %8s %8s %7s\n", "log", "records", "bytes", "pass s", "records/s",
                "median s", "cpu s", "RSS MB", "+empty", "wc -l s", "ratio");
    std::fflush(stdout);  // before any fork, or the children print it again
    long emptyRssKb = -1;
    for (const Case& c : cases()) {
        if (!only.empty() && only != c.name && std::strcmp(c.name, "empty") != 0) continue;
        if (inlineRun && only != c.name) continue;
        const fs::path folder = dir / c.name;
        if (!prepareFolder(folder, c.shape)) {
            std::fprintf(stderr, "kestrel-bench: cannot write %s\n", folder.c_str());
            return 2;
        }
        const fs::path log = folder / "spots.log";
        const auto bytes = fs::file_size(log);
        if (inlineRun) {
            const PassTimes t = measurePasses(folder, repeat);
            std::printf("%-9s %9llu %10llu %10.4f %12.0f %9.4f\n", c.name,
                        static_cast<unsigned long long>(c.shape.records), static_cast<unsigned long long>(bytes),
                        t.bestSeconds, static_cast<double>(c.shape.records) / t.bestSeconds, t.medianSeconds);
            return t.reports == 0 ? 0 : 1;
        }
        const ChildResult r = measureInChild(folder, repeat);
        if (!r.ok) {
            std::fprintf(stderr, "kestrel-bench: the run over %s failed\n", c.name);
            return 1;
        }
        if (std::strcmp(c.name, "empty") == 0) emptyRssKb = r.maxRssKb;
        const double wc = timeWcLines(log, std::max(repeat, 5));
        std::printf("%-9s %9llu %10llu %10.4f %12.0f %9.4f %8.4f %9.1f %8.1f %8.4f %7.1f%s\n", c.name,
                    static_cast<unsigned long long>(c.shape.records), static_cast<unsigned long long>(bytes),
                    r.times.bestSeconds, static_cast<double>(c.shape.records) / r.times.bestSeconds,
                    r.times.medianSeconds, r.times.bestCpuSeconds, static_cast<double>(r.maxRssKb) / 1024.0,
                    emptyRssKb < 0 ? 0.0 : static_cast<double>(r.maxRssKb - emptyRssKb) / 1024.0, wc, r.times.bestSeconds / wc,
                    r.times.reports == 0 ? "" : "  (error reports!)");
        std::fflush(stdout);
    }
    return 0;
}
