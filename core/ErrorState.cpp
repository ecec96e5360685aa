/*
 * Stores the number and counts it before setting the flag, so checkEvents finds it pending.
 */
#include "core/ErrorState.h"

namespace kestrel {

void ErrorState::raiseError(std::int64_t n) {
    if (pending_ != 0) return;
    if (n < 1) n = static_cast<std::int64_t>(ErrorNumber::IllegalFunctionCall);
    pending_ = static_cast<std::uint32_t>(n);
    ++raised_;
    setEventFlag();
}

}  // namespace kestrel
