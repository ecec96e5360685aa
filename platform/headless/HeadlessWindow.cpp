/*
 * Holds the latest picture and title in memory and routes input to the program's sink. The three
 * press methods share deliver, which either calls the sink directly or stores the call until start
 * supplies one.
 */
#include "platform/headless/HeadlessWindow.h"

#include <utility>

namespace kestrel::platform {

void HeadlessWindow::start(InputSink& sink) {
    sink_ = &sink;
    // sink_ is already set and the list moved out, so input sent by a handler during this loop
    // goes straight to the sink and cannot disturb the iteration.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& input : waiting) input(sink);
}

void HeadlessWindow::setTitle(const std::string& title) {
    title_ = title;
    titles_.push_back(title);
}

WindowHandle HeadlessWindow::findWindow(const std::string& title) {
    // Only the latest title matches; earlier ones in titles() do not.
    return started() && title == title_ ? kHandle : 0;
}

void HeadlessWindow::present(const std::uint8_t* rgb, int width, int height) {
    picture_.assign(rgb, rgb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    width_ = width;
    height_ = height;
    ++presents_;
}

std::array<std::uint8_t, 3> HeadlessWindow::pixel(int x, int y) const {
    // The size is 640 by 400 before any picture exists, so the bounds alone would not prevent
    // reading an empty buffer.
    if (picture_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0};
    // Rows are packed, three bytes a pixel: at width 640, pixel (1, 2) starts at (2 * 640 + 1) * 3
    // = 3843.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
    return {picture_[at], picture_[at + 1], picture_[at + 2]};
}

void HeadlessWindow::deliver(std::function<void(InputSink&)> input) {
    if (sink_ != nullptr) {
        input(*sink_);
    } else {
        waiting_.push_back(std::move(input));
    }
}

void HeadlessWindow::pressKey(std::uint8_t charCode, std::uint8_t scanCode) {
    deliver([=](InputSink& sink) { sink.keyPressed(charCode, scanCode); });
}

void HeadlessWindow::pressPause() {
    deliver([](InputSink& sink) { sink.pausePressed(); });
}

void HeadlessWindow::pressClose() {
    deliver([](InputSink& sink) { sink.exitRequested(); });
}

}  // namespace kestrel::platform
