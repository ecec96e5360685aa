/*
 * Publishes that the calling thread has stopped working, then holds it without returning.
 */
#include "app/Park.h"

namespace kestrel {

void park(ControlWords& words, platform::Clock& clock) {
    words.parked.store(true, std::memory_order_release);
    while (!words.stopRequested()) clock.sleepMs(16);
    for (;;) clock.sleepMs(16);
}

}  // namespace kestrel
