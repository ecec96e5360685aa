// Win32Window: the program's one window, owned by a thread of its own.
//
// start() launches the window thread, which creates a plain overlapped
// window (640x400 black client area until the first picture arrives) and
// runs its message loop for the rest of the process. That thread turns key
// presses into InputSink calls: a character key once, as WM_CHAR gives it
// (character code and scan code); a key without a character (arrows,
// function keys...) once, from WM_KEYDOWN, as character code 0 and its scan
// code; Pause and Ctrl+Break are never queued as keys. The close button
// asks for an exit; the window is never destroyed by us, the process ends
// under it.
//
// present() is called from the stop watcher (one thread): it copies a
// changed picture under a lock and invalidates the window; WM_PAINT draws it one window pixel per
// picture pixel from the top-left corner, never scaled. The window keeps
// its client area at the picture's size, growing by the menu bar's height
// once the control thread attaches a menu bar, so the whole picture stays
// visible.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace kestrel::platform {

class Win32Window final : public Window {
public:
    Win32Window() = default;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    void start(InputSink& sink) override;
    void setTitle(const std::string& title) override;
    WindowHandle findWindow(const std::string& title) override;
    void present(const std::uint8_t* rgb, int width, int height) override;

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void runWindowThread();
    void paint(HWND hwnd);
    void fitToPicture(HWND hwnd);
    void keyDown(WPARAM virtualKey, LPARAM lParam);

    InputSink* sink_ = nullptr;
    std::atomic<HWND> hwnd_{nullptr};

    // Guarded by mutex_: the title as last asked for, and the picture.
    std::mutex mutex_;
    std::string title_;
    std::vector<std::uint8_t> bgrx_;  // top-down, 4 bytes a pixel: blue, green, red, 0
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;

    // Window thread only: what the outer size was last fitted for.
    int fittedWidth_ = 0;
    int fittedHeight_ = 0;
    HMENU fittedMenu_ = nullptr;
    bool fitted_ = false;

    std::atomic<bool> fitPosted_{false};
    std::atomic<bool> paintedOnce_{false};

    // The caller's thread only (the stop watcher): the last picture given.
    std::vector<std::uint8_t> lastRgb_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
};

}  // namespace kestrel::platform
