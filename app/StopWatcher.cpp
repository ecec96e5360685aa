#include "app/StopWatcher.h"

#include <utility>

namespace kestrel {

namespace {
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
}  // namespace

StopWatcher::StopWatcher(ControlWords& words, ErrorState& errors, platform::Window& window, platform::Process& process,
                         TakePicture takePicture, CloseChannels closeChannels, ChangeCount changeCount,
                         platform::WakeUp* wake)
    : words_(words),
      errors_(errors),
      window_(window),
      process_(process),
      takePicture_(std::move(takePicture)),
      closeChannels_(std::move(closeChannels)),
      changeCount_(std::move(changeCount)),
      wake_(wake) {}

void StopWatcher::presentPicture() {
    if (!takePicture_) return;
    if (!changeCount_) {
        if (takePicture_(picture_)) window_.present(picture_.data(), kPictureWidth, kPictureHeight);
        return;
    }
    const std::uint64_t count = changeCount_();
    if (presented_ && count == presentedCount_) return;
    if (!takePicture_(picture_)) return;
    window_.present(picture_.data(), kPictureWidth, kPictureHeight);
    presented_ = true;
    presentedCount_ = count;
}

void StopWatcher::tick() {
    if (!words_.stopRequested()) {
        presentPicture();
        if (words_.exitRequested()) {
            words_.stopRequest.store(true, std::memory_order_release);
            errors_.setEventFlag();
            if (wake_ != nullptr) wake_->ring();
        }
        return;
    }
    if (!words_.isParked()) return;
    if (closeChannels_) closeChannels_();
    process_.exitProcess(0);
}

}  // namespace kestrel
