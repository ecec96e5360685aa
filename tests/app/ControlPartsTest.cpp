// The pieces of the control thread on their own: the key queue and
// readKey, the window's input, the error report's texts, checkEvents,
// delay, the critical errors and the program's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "app/ControlWords.h"
#include "app/CriticalError.h"
#include "app/Delay.h"
#include "core/ErrorState.h"
#include "app/EventChecker.h"
#include "app/KeyQueue.h"
#include "app/Program.h"
#include "app/RuntimeErrorReport.h"
#include "app/StopWatcher.h"
#include "app/WindowInput.h"
#include "display/DisplaySurface.h"
#include "platform/headless/HeadlessPlatform.h"
#include "tests/support/RecordingChecker.h"

namespace kestrel {
namespace {

using platform::Answer;
using testing::RecordingChecker;
using platform::Buttons;

// ---------------------------------------------------------------- key queue

TEST(KeyQueue, HoldsFifteenKeysInOrderAndDropsTheSixteenth) {
    KeyQueue keys;
    for (std::uint8_t i = 1; i <= 15; ++i) EXPECT_TRUE(keys.push({i, 0})) << int(i);
    EXPECT_FALSE(keys.push({16, 0}));
    EXPECT_EQ(keys.size(), 15u);
    for (std::uint8_t i = 1; i <= 15; ++i) {
        const auto key = keys.pop();
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->charCode, i);
    }
    EXPECT_FALSE(keys.pop().has_value());
}

TEST(KeyQueue, WrapsAroundTheRing) {
    KeyQueue keys;
    // Forty rounds of three keys in and out go round the 16 slots many times.
    for (int round = 0; round < 40; ++round) {
        for (std::uint8_t k = 1; k <= 3; ++k) ASSERT_TRUE(keys.push({static_cast<std::uint8_t>(round), k}));
        ASSERT_EQ(keys.size(), 3u);
        for (std::uint8_t k = 1; k <= 3; ++k) {
            const auto key = keys.pop();
            ASSERT_TRUE(key.has_value());
            EXPECT_EQ(key->charCode, round);
            EXPECT_EQ(key->scanCode, k);
        }
        ASSERT_FALSE(keys.pop().has_value());
    }
}

// The window thread pushes while the control thread pops: every key comes
// out once and in order; a full ring makes the producer try again.
TEST(KeyQueue, KeysCrossFromTheWindowThreadInOrder) {
    KeyQueue keys;
    constexpr int kKeys = 20000;
    std::thread windowThread([&] {
        for (int i = 0; i < kKeys; ++i) {
            const KeyEntry key{static_cast<std::uint8_t>(i & 0xFF), static_cast<std::uint8_t>(i >> 8)};
            while (!keys.push(key)) std::this_thread::yield();
        }
    });
    int received = 0;
    int outOfOrder = 0;
    while (received < kKeys) {
        const auto key = keys.pop();
        if (!key) {
            std::this_thread::yield();
            continue;
        }
        if ((key->charCode | key->scanCode << 8) != received) ++outOfOrder;
        ++received;
    }
    windowThread.join();
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_FALSE(keys.pop().has_value());
}

TEST(ReadKey, TurnsEntriesIntoTexts) {
    struct Case {
        KeyEntry key;
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {{'A', 30}, "A", "a character key gives its character"},
        {{27, 1}, "\x1b", "Escape is one character of code 27"},
        {{0, 72}, std::string("\0H", 2), "a key without character: 0 and the scan code"},
        {{0, 0}, std::string("\0", 1), "no character and no scan code: one character 0"},
        {{200, 0}, "\xc8", "a character without scan code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ErrorState errors;
        KeyQueue keys;
        keys.push(c.key);
        EXPECT_EQ(readKey(keys, errors), c.text);
        EXPECT_EQ(readKey(keys, errors), "") << "the queue is empty now";
    }
}

TEST(ReadKey, LeavesTheQueueAloneWhileAnErrorIsPending) {
    ErrorState errors;
    KeyQueue keys;
    keys.push({'x', 45});
    errors.raiseError(52);
    EXPECT_EQ(readKey(keys, errors), "");
    EXPECT_EQ(keys.size(), 1u);
    errors.clearPending();
    EXPECT_EQ(readKey(keys, errors), "x");
}

// ---------------------------------------------------------------- window input

TEST(WindowInput, PauseHoldsAndTheNextKeyOnlyReleases) {
    ControlWords words;
    ErrorState errors;
    KeyQueue keys;
    WindowInput input(words, errors, keys);

    input.keyPressed('a', 30);
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_FALSE(errors.eventFlagSet());

    input.pausePressed();
    EXPECT_TRUE(words.isSuspended());
    EXPECT_TRUE(errors.eventFlagSet());

    input.keyPressed('b', 48);
    EXPECT_FALSE(words.isSuspended());
    EXPECT_EQ(keys.size(), 1u) << "the releasing key is not queued";

    input.keyPressed('c', 46);
    EXPECT_EQ(keys.size(), 2u);

    EXPECT_FALSE(words.exitRequested());
    input.exitRequested();
    EXPECT_TRUE(words.exitRequested());
    EXPECT_FALSE(words.stopRequested()) << "the stop watcher takes the request up";
}

// ---------------------------------------------------------------- the report's texts

TEST(RuntimeErrorReport, CaptionAndTextForEachMessage) {
    struct Case {
        std::uint32_t error;
        std::uint32_t statement;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {53, 146, "Unhandled Error #53", "Line:146\nFile not found\nContinue?"},
        {62, 242, "Unhandled Error #62", "Line:242\nInput past end of file\nContinue?"},
        {5, 0, "Unhandled Error #5", "Line:0\nIllegal function call\nContinue?"},
        {6, 242, "Unhandled Error #6", "Line:242\nOverflow\nContinue?"},
        {52, 241, "Unhandled Error #52", "Line:241\nBad file name or number\nContinue?"},
        {54, 1, "Unhandled Error #54", "Line:1\nBad file mode\nContinue?"},
        {55, 1, "Unhandled Error #55", "Line:1\nFile already open\nContinue?"},
        {64, 239, "Unhandled Error #64", "Line:239\nBad file name\nContinue?"},
        {68, 239, "Unhandled Error #68", "Line:239\nDevice unavailable\nContinue?"},
        {70, 147, "Unhandled Error #70", "Line:147\nPermission denied\nContinue?"},
        {75, 240, "Unhandled Error #75", "Line:240\nPath/File access error\nContinue?"},
        {76, 146, "Unhandled Error #76", "Line:146\nPath not found\nContinue?"},
        // Numbers without a message of their own.
        {7, 117, "Unhandled Error #7", "Line:117\nUnprintable error\nContinue?"},
        {259, 66, "Unhandled Error #259", "Line:66\nUnprintable error\nContinue?"},
        {4294967295u, 4294967295u, "Unhandled Error #4294967295", "Line:4294967295\nUnprintable error\nContinue?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const auto report = RuntimeErrorReport::forError(c.error, c.statement);
        EXPECT_EQ(report.caption, c.caption);
        EXPECT_EQ(report.text, c.text);
    }
}

TEST(CriticalError, ShowsItsMessageAndEndsWithCodeZero) {
    struct Case {
        int error;
        const char* text;
    };
    const Case cases[] = {
        {259, "Cannot find dynamic library file"},
        {260, "Sub/Function does not exist in dynamic library"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        platform::HeadlessPlatform headless;
        const auto code = headless.run(
            [&](platform::Platform& p) { raiseCriticalError(c.error, p.dialogs, p.process); });
        EXPECT_EQ(code, 0u);
        ASSERT_EQ(headless.dialogs().boxes().size(), 1u);
        EXPECT_EQ(headless.dialogs().boxes()[0].caption, "Critical Error");
        EXPECT_EQ(headless.dialogs().boxes()[0].text, c.text);
        EXPECT_EQ(headless.dialogs().boxes()[0].buttons, Buttons::Ok);
    }
}

// ---------------------------------------------------------------- checkEvents

// A checkEvents on the headless platform; parking ends the run, as the stop
// watcher would, one tick after the control thread parked.
struct CheckEventsRig {
    platform::HeadlessPlatform headless;
    ErrorState errors;
    ControlWords words;
    ControlEventChecker checker{errors, words, headless.clock(), headless.dialogs()};
    bool returned = false;

    std::optional<std::uint32_t> check(std::uint32_t statement) {
        headless.clock().every(20, [this] {
            if (words.isParked()) headless.process().exitProcess(0);
        });
        return headless.run([&](platform::Platform&) {
            checker.checkEvents(statement);
            returned = true;
            headless.process().exitProcess(7);  // back to the test: 7 means "returned"
        });
    }
};

TEST(CheckEvents, AnswersDecideBetweenGoingOnAndStopping) {
    struct Case {
        Answer answer;
        bool goesOn;
    };
    const Case cases[] = {
        {Answer::Yes, true},
        {Answer::NotShown, true},
        {Answer::No, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        CheckEventsRig rig;
        rig.errors.raiseError(53);
        rig.headless.dialogs().queueAnswer(c.answer);
        rig.check(146);
        ASSERT_EQ(rig.headless.dialogs().boxes().size(), 1u);
        EXPECT_EQ(rig.headless.dialogs().boxes()[0].caption, "Unhandled Error #53");
        EXPECT_EQ(rig.headless.dialogs().boxes()[0].text, "Line:146\nFile not found\nContinue?");
        EXPECT_EQ(rig.headless.dialogs().boxes()[0].buttons, Buttons::YesNo);
        EXPECT_FALSE(rig.errors.eventFlagSet());
        EXPECT_EQ(rig.returned, c.goesOn);
        EXPECT_EQ(rig.errors.isPending(), !c.goesOn);
        EXPECT_EQ(rig.words.exitRequested(), !c.goesOn);
        EXPECT_EQ(rig.words.isParked(), !c.goesOn);
    }
}

TEST(CheckEvents, WithoutErrorReturnsQuietly) {
    CheckEventsRig rig;
    rig.errors.setEventFlag();
    rig.check(117);
    EXPECT_TRUE(rig.returned);
    EXPECT_FALSE(rig.errors.eventFlagSet());
    EXPECT_TRUE(rig.headless.dialogs().boxes().empty());
    EXPECT_EQ(rig.headless.clock().sleptMs(), 0);
}

TEST(CheckEvents, SuspendHoldsInTenMillisecondSteps) {
    CheckEventsRig rig;
    rig.words.suspended = true;
    rig.headless.at(95, [&] { rig.words.suspended = false; });
    rig.check(290);
    EXPECT_TRUE(rig.returned);
    EXPECT_EQ(rig.headless.clock().nowMs(), 100);
}

TEST(CheckEvents, StopRequestParksEvenWhileSuspendedOrWithAnErrorPending) {
    CheckEventsRig rig;
    rig.words.suspended = true;
    rig.errors.raiseError(52);
    rig.headless.at(35, [&] { rig.words.stopRequest = true; });
    EXPECT_EQ(rig.check(241), 0u);
    EXPECT_FALSE(rig.returned);
    EXPECT_TRUE(rig.words.isParked());
    EXPECT_TRUE(rig.headless.dialogs().boxes().empty()) << "a stopping program reports nothing";
}

// ---------------------------------------------------------------- delay

// A clock that moves only when slept on, or as the test script says, and
// records the sleeps.
class ScriptedClock final : public platform::Clock {
public:
    std::int64_t nowMs() override {
        if (!jumps.empty() && reads == jumps.front().first) {
            now += jumps.front().second;
            jumps.pop_front();
        }
        ++reads;
        return now;
    }
    void sleepMs(std::uint32_t ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
    std::int64_t now = 5000;
    int reads = 0;
    std::deque<std::pair<int, std::int64_t>> jumps;  // before read n, move by d
    std::vector<std::uint32_t> sleeps;
};

std::vector<std::uint32_t> slices(int nine, std::uint32_t last) {
    std::vector<std::uint32_t> result(static_cast<std::size_t>(nine), 9);
    if (last != 0) result.push_back(last);
    return result;
}

TEST(Delay, SleepsInSlicesWithEventChecks) {
    struct Case {
        double seconds;
        int slicesOf9;        // each followed by a check with statement 0
        std::uint32_t last;   // the final sleep, without a check (0: none)
        const char* why;
    };
    const Case cases[] = {
        {0.1, 11, 1, "a pass's wait: eleven slices, then the last millisecond"},
        {1.0, 111, 1, "the start-up wait"},
        {0.0, 0, 0, "nothing to wait"},
        {0.005, 0, 5, "below 10 ms: one sleep, no check"},
        {0.0095, 0, 9, "9.5 ms is cut to 9"},
        {0.0001, 0, 1, "a fraction of a millisecond counts as 1"},
        {0.01, 1, 1, "exactly 10 ms: a slice and 1 ms"},
        {0.0185, 1, 9, "18.5 ms: a slice and the 9 ms left"},
        // 0.018 is a hair under 18 ms in binary: the 8.99... ms left are cut to 8.
        {0.018, 1, 8, "18 ms in binary: a slice and 8 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ErrorState errors;
        ScriptedClock clock;
        RecordingChecker checker(errors, RecordingChecker::Mode::RecordOnly);
        delay(c.seconds, errors, clock, checker);
        EXPECT_EQ(clock.sleeps, slices(c.slicesOf9, c.last));
        EXPECT_EQ(checker.statements, std::vector<std::uint32_t>(static_cast<std::size_t>(c.slicesOf9), 0u));
        EXPECT_FALSE(errors.isPending());
    }
}

// A clock that wakes on a ring: waitMs moves the time to the next ring
// scripted within the wait (and takes it), else by the whole wait.
class WakingClock final : public platform::Clock {
public:
    std::int64_t nowMs() override { return now; }
    void sleepMs(std::uint32_t ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
    bool wakesOnRing() const override { return true; }
    void waitMs(std::uint32_t ms, platform::WakeUp&) override {
        waits.push_back(ms);
        if (!rings.empty() && rings.front() <= now + ms) {
            now = std::max(now, rings.front());
            rings.pop_front();
            return;
        }
        now += ms;
    }
    std::int64_t now = 0;
    std::deque<std::int64_t> rings;  // virtual times of the rings
    std::vector<std::uint32_t> sleeps, waits;
};

// With a wake-up and a clock that wakes on it, the delay waits in one piece
// and checks events after each wait: a ring is met at once, where the
// 9 ms slices meet it at the next slice's end; both wait as long in all.
TEST(Delay, WithAWakeUpWaitsInOnePieceAndMeetsARingAtOnce) {
    struct Case {
        double seconds;
        std::vector<std::int64_t> rings;
        std::vector<std::uint32_t> waits;  // each followed by a check
        std::vector<std::uint32_t> sleeps;
        const char* why;
    };
    const Case cases[] = {
        {0.1, {}, {100}, {}, "a pass's wait, nothing rings: one wait"},
        {0.1, {37}, {100, 63}, {}, "a ring at 37 ms: checked then, the rest waited"},
        {0.1, {0, 95}, {100, 100}, {5}, "a ring kept from before the wait, then one at 95 ms: 5 ms left slept"},
        {0.005, {}, {}, {5}, "below 10 ms: one sleep, no check, as without a wake-up"},
        {0.1, {93}, {100}, {7}, "after a ring at 93 ms the 7 ms left are slept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ErrorState errors;
        WakingClock clock;
        clock.rings.assign(c.rings.begin(), c.rings.end());
        platform::WakeUp wake;
        RecordingChecker checker(errors, RecordingChecker::Mode::RecordOnly);
        delay(c.seconds, errors, clock, checker, &wake);
        EXPECT_EQ(clock.waits, c.waits);
        EXPECT_EQ(clock.sleeps, c.sleeps);
        EXPECT_EQ(checker.statements, std::vector<std::uint32_t>(c.waits.size(), 0u));
        EXPECT_EQ(clock.now, static_cast<std::int64_t>(c.seconds * 1000 + 0.5)) << "waited as long as asked";
    }
    // Without a wake-up the same clock is waited on in slices.
    ErrorState errors;
    WakingClock clock;
    RecordingChecker checker(errors, RecordingChecker::Mode::RecordOnly);
    delay(0.1, errors, clock, checker);
    EXPECT_EQ(clock.sleeps, slices(11, 1));
    EXPECT_TRUE(clock.waits.empty());
}

// The wake-up between real threads: a ring before the wait is kept, and a
// ring from another thread ends a wait that would last ten minutes.
TEST(WakeUp, ARingEndsTheWaitOfAnotherThread) {
    platform::WakeUp wake;
    wake.ring();
    EXPECT_TRUE(wake.waitMs(600'000)) << "a ring before the wait counts";
    EXPECT_FALSE(wake.waitMs(1)) << "and is taken by the wait";

    std::atomic<bool> waiting{false};
    std::thread ringer([&] {
        while (!waiting.load()) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        wake.ring();
    });
    waiting = true;
    EXPECT_TRUE(wake.waitMs(600'000));
    ringer.join();
}

TEST(Delay, TimeAlreadyWaitedCountsWhenTheClockGoesBack) {
    ErrorState errors;
    ScriptedClock clock;
    RecordingChecker checker(errors, RecordingChecker::Mode::RecordOnly);
    // Read after three slices, the clock has been set back by an hour. The
    // 18 ms seen up to the reading before still count; the 9 ms since that
    // reading are lost, as nothing tells when in them the clock went back.
    clock.jumps.push_back({4, -3'600'000});
    delay(0.1, errors, clock, checker);
    EXPECT_EQ(clock.sleeps, slices(12, 1));
}

TEST(Delay, ClockRunningAheadEndsTheWaitEarly) {
    ErrorState errors;
    ScriptedClock clock;
    RecordingChecker checker(errors, RecordingChecker::Mode::RecordOnly);
    // The longest wait allowed, on a clock that leaps ahead by that much.
    clock.jumps.push_back({1, 2'147'483'648});
    delay(kLongestDelaySeconds, errors, clock, checker);
    EXPECT_FALSE(errors.isPending());
    EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>{});
}

TEST(Delay, RefusesSecondsOutsideItsRange) {
    struct Case {
        double seconds;
        const char* why;
    };
    const Case cases[] = {
        {-0.001, "negative"},
        {-1.0, "negative"},
        {2147483.648, "above 2147483.647 s"},
        {1e300, "far too long"},
        {std::numeric_limits<double>::infinity(), "infinite"},
        {std::nan(""), "not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ErrorState errors;
        ScriptedClock clock;
        RecordingChecker checker(errors, RecordingChecker::Mode::RecordOnly);
        delay(c.seconds, errors, clock, checker);
        EXPECT_EQ(errors.pendingError(), 5u);
        EXPECT_TRUE(clock.sleeps.empty());
        EXPECT_TRUE(checker.statements.empty());
    }
}

TEST(Delay, DoesNothingWhileAnErrorIsPending) {
    ErrorState errors;
    errors.raiseError(62);
    ScriptedClock clock;
    RecordingChecker checker(errors, RecordingChecker::Mode::RecordOnly);
    delay(-1.0, errors, clock, checker);
    delay(0.1, errors, clock, checker);
    EXPECT_EQ(errors.pendingError(), 62u);
    EXPECT_TRUE(clock.sleeps.empty());
}

// ---------------------------------------------------------------- stop watcher

TEST(StopWatcher, PresentsUntilTheExitRequestThenEndsOnceParked) {
    platform::HeadlessPlatform headless;
    ControlWords words;
    ErrorState errors;
    bool modeSelected = false;
    int closes = 0;
    StopWatcher watcher(
        words, errors, headless.window(), headless.process(),
        [&](std::vector<std::uint8_t>& rgb) {
            if (!modeSelected) return false;
            rgb.assign(640u * 480u * 3u, 7);
            return true;
        },
        [&] { ++closes; });
    auto& window = headless.window();

    watcher.tick();
    EXPECT_EQ(window.presentCount(), 0u) << "nothing to show before the mode is selected";
    modeSelected = true;
    watcher.tick();
    EXPECT_EQ(window.presentCount(), 1u);
    EXPECT_EQ(window.pictureWidth(), 640);
    EXPECT_EQ(window.pictureHeight(), 480);

    words.requestExit();
    watcher.tick();
    EXPECT_TRUE(words.stopRequested());
    EXPECT_TRUE(errors.eventFlagSet());
    const auto presented = window.presentCount();

    // Not parked yet: the watcher waits, shows nothing more and closes nothing.
    watcher.tick();
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(window.presentCount(), presented);

    words.parked = true;
    const auto code = headless.run([&](platform::Platform&) { watcher.tick(); });
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(closes, 1) << "channels closed before the end";
}

// Given a change count, a tick presents only when the count differs from
// that of the picture it last presented; the picture is the one taken
// after the count was read.
TEST(StopWatcher, WithAChangeCountPresentsOnlyAChangedSurface) {
    platform::HeadlessPlatform headless;
    ControlWords words;
    ErrorState errors;
    ScriptedClock clock;
    DisplaySurface surface(errors, clock);
    StopWatcher watcher(
        words, errors, headless.window(), headless.process(),
        [&](std::vector<std::uint8_t>& rgb) {
            if (!surface.modeSelected()) return false;
            surface.snapshot(rgb);
            return true;
        },
        [] {}, [&] { return surface.changeCount(); });
    auto& window = headless.window();
    std::vector<std::uint8_t> expected;

    watcher.tick();
    EXPECT_EQ(window.presentCount(), 0u) << "nothing to show before the mode is selected";
    surface.selectMode();
    watcher.tick();
    ASSERT_EQ(window.presentCount(), 1u);
    surface.snapshot(expected);
    EXPECT_TRUE(window.picture() == expected);

    for (int i = 0; i < 5; ++i) watcher.tick();
    EXPECT_EQ(window.presentCount(), 1u) << "an unchanged surface is not presented again";

    surface.locate(4, 10);
    surface.writeText("changed", false);
    surface.drawLine(0, 300, 639, 310, 4);
    watcher.tick();
    EXPECT_EQ(window.presentCount(), 2u);
    surface.snapshot(expected);
    EXPECT_TRUE(window.picture() == expected) << "the change is presented pixel for pixel";
    watcher.tick();
    EXPECT_EQ(window.presentCount(), 2u);
}

// With an idle callable, a tick that has nothing new to present hands it
// the count shown; a tick that presents, or takes up an exit request, or
// waits for the parked control thread, does not.
TEST(StopWatcher, IdlesOnlyWhenNothingIsNewAndNoExitIsAsked) {
    platform::HeadlessPlatform headless;
    ControlWords words;
    ErrorState errors;
    ScriptedClock clock;
    DisplaySurface surface(errors, clock);
    surface.selectMode();
    std::vector<std::uint64_t> idles;
    StopWatcher watcher(
        words, errors, headless.window(), headless.process(),
        [&](std::vector<std::uint8_t>& rgb) {
            surface.snapshot(rgb);
            return true;
        },
        [] {}, [&] { return surface.changeCount(); }, nullptr, [&](std::uint64_t seen) { idles.push_back(seen); });

    watcher.tick();
    EXPECT_TRUE(idles.empty()) << "the first picture was presented";
    watcher.tick();
    EXPECT_EQ(idles, std::vector<std::uint64_t>{surface.changeCount()});
    surface.setPixel(5, 5, 2);
    watcher.tick();
    EXPECT_EQ(idles.size(), 1u) << "a change was presented";
    words.requestExit();
    watcher.tick();
    watcher.tick();
    EXPECT_EQ(idles.size(), 1u) << "an exit request, then the wait for the parked control thread";
}

// The stop watcher on a thread of its own, as in the program: it presents
// snapshots while the control thread draws, takes up the exit request that
// a third thread raises, and ends the process only once the control thread
// has seen the stop request and parked.
TEST(StopWatcher, OnItsOwnThreadEndsTheProcessOnceTheControlThreadHasParked) {
    struct Ended {};
    class EndingProcess final : public platform::Process {
    public:
        std::string programPath() override { return {}; }
        void setCurrentDirectory(const std::string&) override {}
        void selectExtendedPrecision() override {}
        void startCompanion(std::function<void()>, std::uint32_t) override {}
        void startControlThread(std::function<void()>) override {}
        [[noreturn]] void runUntilExit() override { throw Ended{}; }
        [[noreturn]] void exitProcess(std::uint32_t code) override {
            exitCode = static_cast<int>(code);
            throw Ended{};
        }
        int exitCode = -1;
    };
    class CountingWindow final : public platform::Window {
    public:
        void start(platform::InputSink&) override {}
        void setTitle(const std::string&) override {}
        platform::WindowHandle findWindow(const std::string&) override { return 0; }
        void present(const std::uint8_t*, int, int) override { ++presents; }
        int presents = 0;
    };

    ControlWords words;
    ErrorState errors;
    ScriptedClock clock;
    DisplaySurface surface(errors, clock);
    surface.selectMode();
    CountingWindow window;
    EndingProcess process;
    std::atomic<int> closes{0};
    StopWatcher watcher(
        words, errors, window, process, [&](std::vector<std::uint8_t>& rgb) {
            surface.snapshot(rgb);
            return true;
        },
        [&] { ++closes; });

    std::thread companion([&] {
        try {
            for (;;) {
                watcher.tick();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } catch (const Ended&) {
        }
    });
    std::thread windowThread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        words.requestExit();
    });
    // The control thread: draws until its event check finds the stop request.
    for (int i = 0;; ++i) {
        surface.setPixel(i % 640, (i / 640) % 480, i);
        surface.locate(1, 1);
        surface.writeText(i % 2 ? "odd " : "even", false);
        if (errors.eventFlagSet()) {
            errors.clearEventFlag();
            if (words.stopRequested()) break;
        }
    }
    EXPECT_EQ(closes.load(), 0) << "nothing is closed before the control thread parks";
    words.parked.store(true, std::memory_order_release);
    companion.join();
    windowThread.join();

    EXPECT_EQ(closes.load(), 1);
    EXPECT_EQ(process.exitCode, 0);
    EXPECT_GT(window.presents, 0);
}

// ---------------------------------------------------------------- program folder

TEST(ProgramFolder, CutAtTheLastSeparator) {
    struct Case {
        const char* path;
        const char* folder;
        const char* why;
    };
    const Case cases[] = {
        {"C:\\Kestrel\\kestrel.exe", "C:\\Kestrel", "backslash"},
        {"C:/Radio/Kestrel/kestrel.exe", "C:/Radio/Kestrel", "slash"},
        {"D:\\Radio/Kestrel\\kestrel.exe", "D:\\Radio/Kestrel", "mixed separators: the last one counts"},
        {"C:kestrel.exe", "C:", "colon stays"},
        {"\\\\server\\share\\kestrel.exe", "\\\\server\\share", "network path"},
        {"/opt/kestrel/kestrel", "/opt/kestrel", "POSIX path"},
        // At the root, cutting the separator off would name the drive's
        // current folder (or nothing): the root keeps it.
        {"C:\\kestrel.exe", "C:\\", "root of a drive"},
        {"/kestrel", "/", "root of the file system"},
        {"kestrel.exe", "", "no folder at all: nothing to change"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(programFolder(c.path), c.folder);
    }
}

}  // namespace
}  // namespace kestrel
