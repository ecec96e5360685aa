/*
 * Hands keys from one thread to another without a lock: each side publishes its own index with
 * release and reads the other's with acquire.
 */
#include "app/KeyQueue.h"

namespace kestrel {

bool KeyQueue::push(KeyEntry key) {
    const unsigned tail = tail_.load(std::memory_order_relaxed);
    const unsigned next = (tail + 1) % kSlots;
    if (next == head_.load(std::memory_order_acquire)) return false;
    slots_[tail] = key;
    tail_.store(next, std::memory_order_release);
    return true;
}

std::optional<KeyEntry> KeyQueue::pop() {
    const unsigned head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    const KeyEntry key = slots_[head];
    // Moved only after the copy, because the producer may refill the slot from then on.
    head_.store((head + 1) % kSlots, std::memory_order_release);
    return key;
}

unsigned KeyQueue::size() const {
    const unsigned head = head_.load(std::memory_order_acquire);
    const unsigned tail = tail_.load(std::memory_order_acquire);
    // Adding kSlots keeps the difference positive once tail has wrapped: head 14 and tail 2 give
    // (2 + 16 - 14) % 16 = 4.
    return (tail + kSlots - head) % kSlots;
}

std::string readKey(KeyQueue& keys, const ErrorState& errors) {
    if (errors.isPending()) return {};
    const auto key = keys.pop();
    if (!key) return {};
    if (key->charCode != 0 || key->scanCode == 0) return std::string(1, static_cast<char>(key->charCode));
    return std::string{'\0', static_cast<char>(key->scanCode)};
}

}  // namespace kestrel
