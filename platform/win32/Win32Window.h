// Win32Window: the program's one window, owned by a thread of its own.
//
// start() launches the window thread, which creates a plain overlapped
// window (a black client area of 640x400 at the screen's scale until the
// first picture arrives) and runs its message loop for the rest of the
// process. That thread turns key presses into InputSink calls: a
// character key once, as WM_CHAR gives it (character code and scan code);
// a key without a character (arrows,
// function keys...) once, from WM_KEYDOWN, as character code 0 and its scan
// code; Pause and Ctrl+Break are never queued as keys, nor are F10 and a
// lone Alt, which give the menu bar the keyboard as in any Windows program. The close button
// asks for an exit; the window is never destroyed by us, the process ends
// under it.
//
// present() is called from the stop watcher (one thread): it copies a
// changed picture under a lock, scales it for the window's DPI there (the
// one place the picture is scaled) and invalidates the window; WM_PAINT
// draws what is ready from the top-left corner. At 96 DPI that is the
// picture itself, one window pixel per picture pixel; at another DPI the
// picture at DPI / 96 times its size (rounded), scaled by SharpScaler:
// exact blocks at a whole scale, sharp at a fractional one. An unchanged
// picture costs a comparison, nothing more. The window keeps its client
// area at that size, growing by the menu bar's height once the control
// thread attaches a menu bar, so the whole picture stays visible. When the
// window moves to a screen of another DPI (WM_DPICHANGED), it takes the
// place Windows suggests, the picture is scaled again and the size fitted.
//
// The window thread also reports the menu bar's selection to the
// MenuBarPresses it is given (WM_MENUSELECT: an item lit by the mouse or
// the keyboard is a press on it; leaving menu mode is the release), so
// that the control thread's poll (Win32Menus) sees a click shorter than
// its period.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/common/MenuBarPresses.h"
#include "platform/common/SharpScaler.h"
#include "platform/win32/Win32Dpi.h"

namespace kestrel::platform {

class Win32Window final : public Window {
public:
    explicit Win32Window(MenuBarPresses& presses) : presses_(presses) {}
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
    void menuSelected(HWND hwnd, UINT item, UINT flags, HMENU menu);
    void dpiChanged(HWND hwnd, UINT dpi, const RECT& suggested);
    // Under mutex_: the picture at the window's size, when that differs.
    void scaleLocked();

    InputSink* sink_ = nullptr;
    MenuBarPresses& presses_;
    Win32Dpi dpi_;
    std::atomic<HWND> hwnd_{nullptr};

    // Guarded by mutex_: the title as last asked for, and the picture.
    std::mutex mutex_;
    std::string title_;
    std::vector<std::uint8_t> bgrx_;  // top-down, 4 bytes a pixel: blue, green, red, 0
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    UINT windowDpi_ = 96;  // written by the window thread
    std::vector<std::uint8_t> scaledBgrx_;  // the picture at the window's size, when not 96 DPI
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;
    SharpScaler scaler_;

    // Window thread only: what the outer size was last fitted for.
    int fittedWidth_ = 0;
    int fittedHeight_ = 0;
    HMENU fittedMenu_ = nullptr;
    bool fitted_ = false;
    bool inMenu_ = false;

    std::atomic<bool> fitPosted_{false};
    std::atomic<bool> paintedOnce_{false};

    // The caller's thread only (the stop watcher): the last picture given.
    std::vector<std::uint8_t> lastRgb_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
};

}  // namespace kestrel::platform
