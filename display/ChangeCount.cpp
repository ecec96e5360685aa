#include "display/ChangeCount.h"

namespace kestrel {

bool ChangeCount::idleUntilChanged(std::uint64_t seen) const {
    if (bell_ == nullptr) return false;
    bellArmed_.store(true, std::memory_order_seq_cst);
    if (count_.load(std::memory_order_seq_cst) == seen) return true;
    bellArmed_.store(false, std::memory_order_relaxed);
    return false;
}

void ChangeCount::ringIfIdle() const {
    // A read-modify-write in the one order of seq_cst operations stands
    // for a fence (which ThreadSanitizer does not follow): either the
    // reader's look at the count comes after it and sees every change, or
    // its arming comes before the load below.
    count_.fetch_add(0, std::memory_order_seq_cst);
    if (bellArmed_.load(std::memory_order_seq_cst)) ring();
}

}  // namespace kestrel
