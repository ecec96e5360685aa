/*
 * Keeps events in a map ordered by due time and then by sequence number, and runs them from
 * sleepMs on the caller's stack.
 */
#include "platform/headless/VirtualClock.h"

#include <algorithm>

namespace kestrel::platform {

void VirtualClock::at(std::int64_t atMs, std::function<void()> event) {
    events_.emplace(std::make_pair(atMs, sequence_++), Event{std::move(event), 0});
}

void VirtualClock::every(std::uint32_t periodMs, std::function<void()> tick) {
    // The stored period is at least 1, because 0 marks an event that runs once.
    events_.emplace(std::make_pair(now_ + periodMs, sequence_++), Event{std::move(tick), std::max<std::uint32_t>(periodMs, 1)});
}

void VirtualClock::sleepMs(std::uint32_t ms) {
    const std::int64_t target = now_ + ms;
    slept_ += ms;
    // Thrown before any event runs or the time moves, though the sleep is already counted in
    // slept_.
    if (target > limitMs_) throw RunAborted{"virtual time limit reached"};
    if (running_) {
        // An event that sleeps (none should) only moves the time.
        now_ = target;
        return;
    }
    runDueEvents(target);
    now_ = std::max(now_, target);
}

void VirtualClock::runDueEvents(std::int64_t until) {
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    };
    // With a 100 ms tick from time 0, a sleep of 250 runs it at 100 and 200 and leaves 300 queued.
    // Events added by a callback also run here if due by then.
    while (!events_.empty() && events_.begin()->first.first <= until) {
        auto node = events_.extract(events_.begin());
        // An overdue event runs at the present time; the clock is not set back for it.
        now_ = std::max(now_, node.key().first);
        Event event = std::move(node.mapped());
        if (event.periodMs != 0) {
            // Scheduled again before it runs: a tick that ends the run
            // leaves the schedule whole.
            events_.emplace(std::make_pair(node.key().first + event.periodMs, sequence_++), event);
        }
        // The guard clears the flag even when the event throws; otherwise later sleeps would run
        // no events.
        Running guard(running_);
        event.run();
    }
}

}  // namespace kestrel::platform
