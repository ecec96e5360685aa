/*
 * Shows the surface and ends the program in stages spread over ticks: one tick turns an exit
 * request into a stop request, and a later one closes the channels and exits once the control
 * thread has parked. After the stop request no picture is presented.
 */
#include "app/StopWatcher.h"

#include <utility>

namespace kestrel {

namespace {
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
}  // namespace

StopWatcher::StopWatcher(ControlWords& words, ErrorState& errors, platform::Window& window, platform::Process& process,
                         TakePicture takePicture, CloseChannels closeChannels, ChangeCount changeCount,
                         platform::WakeUp* wake, Idle idle)
    : words_(words),
      errors_(errors),
      window_(window),
      process_(process),
      takePicture_(std::move(takePicture)),
      closeChannels_(std::move(closeChannels)),
      changeCount_(std::move(changeCount)),
      wake_(wake),
      idle_(std::move(idle)) {}

bool StopWatcher::presentPicture() {
    if (!takePicture_) return false;
    if (!changeCount_) {
        if (takePicture_(picture_)) window_.present(picture_.data(), kPictureWidth, kPictureHeight);
        return false;
    }
    // Read before the snapshot: a change landing while it is taken then gives a different count at
    // the next tick and is presented, where a count read afterwards would hide it.
    const std::uint64_t count = changeCount_();
    if (presented_ && count == presentedCount_) return true;
    if (!takePicture_(picture_)) return false;
    window_.present(picture_.data(), kPictureWidth, kPictureHeight);
    presented_ = true;
    presentedCount_ = count;
    return false;
}

void StopWatcher::tick() {
    if (!words_.stopRequested()) {
        const bool unchanged = presentPicture();
        if (words_.exitRequested()) {
            // Stored before the flag and the ring, so the woken control thread finds the request.
            words_.stopRequest.store(true, std::memory_order_release);
            errors_.setEventFlag();
            if (wake_ != nullptr) wake_->ring();
            return;
        }
        if (unchanged && idle_) idle_(presentedCount_);
        return;
    }
    if (!words_.isParked()) return;
    if (closeChannels_) closeChannels_();
    process_.exitProcess(0);
}

}  // namespace kestrel
