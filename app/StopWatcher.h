// StopWatcher: the companion of the control thread, ticked about every
// 20 ms by the platform.
//
// Each tick, until an exit request has been taken up, presents the current
// picture of the surface in the window (before the mode is selected there
// is no picture and the window keeps its black 640x400 area). An exit
// request becomes the stop request plus the event flag, so the control
// thread parks at its next event check (the wake-up, when given, is rung
// so that a control thread waiting on it checks at once); once it has
// parked, the tick closes all channels and ends the process with exit
// code 0.
//
// The surface and the channels are reached through callables so that
// the stop watcher knows nothing of their owners. Given a change count as
// well (the surface's), a tick presents only when the count differs from
// that of the picture it last presented: while nothing is drawn, a tick
// costs a few loads, not a snapshot of 921,600 bytes. Without one, every
// tick presents (the plain path, which tests compare against). Given an
// idle callable too, a tick that finds nothing new to present and no exit
// request hands it the count of the picture shown; it may sleep until the
// surface changes or an exit is requested (Program: on a clock that wakes
// on a ring), so that an unchanged window costs no tick every 20 ms.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/ControlWords.h"
#include "core/ErrorState.h"
#include "platform/Platform.h"

namespace kestrel {

class StopWatcher {
public:
    static constexpr std::uint32_t kPeriodMs = 20;

    // Fills the 640x480 RGB picture; false while there is none to show.
    using TakePicture = std::function<bool(std::vector<std::uint8_t>& rgb)>;
    using CloseChannels = std::function<void()>;
    // A number that changes whenever the picture may have; read before the
    // picture is taken.
    using ChangeCount = std::function<std::uint64_t()>;
    using Idle = std::function<void(std::uint64_t presentedCount)>;

    StopWatcher(ControlWords& words, ErrorState& errors, platform::Window& window, platform::Process& process,
                TakePicture takePicture, CloseChannels closeChannels, ChangeCount changeCount = {},
                platform::WakeUp* wake = nullptr, Idle idle = {});

    void tick();

private:
    // True when the picture presented last is still the surface's.
    bool presentPicture();

    ControlWords& words_;
    ErrorState& errors_;
    platform::Window& window_;
    platform::Process& process_;
    TakePicture takePicture_;
    CloseChannels closeChannels_;
    ChangeCount changeCount_;
    // Rung after the event flag is set for a stop request.
    platform::WakeUp* wake_;
    Idle idle_;
    std::vector<std::uint8_t> picture_;
    // The change count of the picture last presented, once there is one.
    bool presented_ = false;
    std::uint64_t presentedCount_ = 0;
};

}  // namespace kestrel
