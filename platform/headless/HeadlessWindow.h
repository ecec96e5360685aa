// HeadlessWindow: an in-memory window for tests and tools.
//
// Records its title, whether it was started, and the last picture presented
// (with its size and how many were presented). findWindow finds it by its
// exact title once it has been started. Input for the program (keys, Pause,
// the close button) goes to the sink given to start(); input sent before the
// start waits and is delivered, in order, when the window starts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace kestrel::platform {

class HeadlessWindow final : public Window {
public:
    static constexpr WindowHandle kHandle = 0x2A;

    void start(InputSink& sink) override;
    void setTitle(const std::string& title) override;
    WindowHandle findWindow(const std::string& title) override;
    void present(const std::uint8_t* rgb, int width, int height) override;

    // Input, as the window thread would deliver it.
    void pressKey(std::uint8_t charCode, std::uint8_t scanCode);
    void pressPause();
    void pressClose();

    bool started() const { return sink_ != nullptr; }
    const std::string& title() const { return title_; }
    // Every title given, in order.
    const std::vector<std::string>& titles() const { return titles_; }
    int pictureWidth() const { return width_; }
    int pictureHeight() const { return height_; }
    const std::vector<std::uint8_t>& picture() const { return picture_; }
    std::uint64_t presentCount() const { return presents_; }
    // The RGB of picture pixel (x, y); {0, 0, 0} when there is no picture,
    // as the window shows black until the first one.
    std::array<std::uint8_t, 3> pixel(int x, int y) const;

private:
    void deliver(std::function<void(InputSink&)> input);

    InputSink* sink_ = nullptr;
    std::vector<std::function<void(InputSink&)>> waiting_;
    std::string title_;
    std::vector<std::string> titles_;
    std::vector<std::uint8_t> picture_;
    int width_ = 640;
    int height_ = 400;
    std::uint64_t presents_ = 0;
};

}  // namespace kestrel::platform
