/*
 * Wires the headless parts into one Platform and turns the two exceptions that end a run into a
 * return value. Scripted input is only queued on the clock here; it reaches the window from a
 * sleep during the run.
 */
#include "platform/headless/HeadlessPlatform.h"

#include "platform/posix/PosixFiles.h"

namespace kestrel::platform {

// files_ is declared before platform_, so it already exists when *files_ is bound here; keep that
// order.
HeadlessPlatform::HeadlessPlatform(Backslash backslash)
    : files_(std::make_unique<PosixFiles>(backslash)),
      platform_{clock_, *files_, window_, dialogs_, menus_, shell_, process_} {}

HeadlessPlatform::~HeadlessPlatform() = default;

std::optional<std::uint32_t> HeadlessPlatform::run(const std::function<void(Platform&)>& main) {
    // Cleared first, so a run that ends with an exit code does not keep an earlier run's reason.
    abortReason_ = nullptr;
    try {
        main(platform_);
    } catch (const ProcessEnded& end) {
        return end.code;
    } catch (const RunAborted& aborted) {
        abortReason_ = aborted.why;
        return std::nullopt;
    }
    abortReason_ = "the program returned";
    return std::nullopt;
}

void HeadlessPlatform::keyAt(std::int64_t atMs, std::uint8_t charCode, std::uint8_t scanCode) {
    clock_.at(atMs, [this, charCode, scanCode] { window_.pressKey(charCode, scanCode); });
}

void HeadlessPlatform::pauseAt(std::int64_t atMs) {
    clock_.at(atMs, [this] { window_.pressPause(); });
}

void HeadlessPlatform::closeAt(std::int64_t atMs) {
    clock_.at(atMs, [this] { window_.pressClose(); });
}

}  // namespace kestrel::platform
