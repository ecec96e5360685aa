// KeyQueue: the keys pressed in the window, waiting for the control thread.
//
// A ring of 16 two-byte slots (character code, scan code), of which at most
// 15 are in use so that a full ring never looks empty. One producer, the
// window thread (push), one consumer, the control thread (pop); each index
// is written by one side only, so two atomics are all the synchronisation
// there is. A key pushed while 15 wait is dropped.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "core/ErrorState.h"

namespace kestrel {

struct KeyEntry {
    std::uint8_t charCode = 0;
    std::uint8_t scanCode = 0;
};

class KeyQueue {
public:
    static constexpr unsigned kSlots = 16;
    static constexpr unsigned kCapacity = kSlots - 1;

    // Window thread. False when the key was dropped because 15 wait.
    bool push(KeyEntry key);
    // Control thread. The oldest waiting key, or nothing.
    std::optional<KeyEntry> pop();
    // Control thread: the number of keys waiting now.
    unsigned size() const;

private:
    std::array<KeyEntry, kSlots> slots_{};
    std::atomic<unsigned> head_{0};  // next slot to read; written by the consumer
    std::atomic<unsigned> tail_{0};  // next slot to write; written by the producer
};

// readKey: takes the oldest waiting key as text. One character (the
// character code) when the character code is not 0 or the scan code is 0;
// otherwise two, code 0 and the scan code. Empty when no key waits, and
// empty without touching the queue while an error is pending.
std::string readKey(KeyQueue& keys, const ErrorState& errors);

}  // namespace kestrel
