// QtWindow: the program's one window on the Linux desktop, a Qt widget.
//
// The window lives on the GUI thread (the main thread, which runs Qt's
// event loop in QtProcess::runUntilExit); start() must be called there,
// before the loop runs. It makes a plain top-level window: a 640x400 black
// client area until the first picture, then the picture's size, one window
// pixel per picture pixel; on a screen of scale s each is s device pixels,
// scaled where it is drawn (ScreenScale); once a menu bar is attached the
// window grows by the bar's height, so the whole picture stays under it.
// On Wayland the window never changes its size once shown: it is given,
// before the first show, the size it has with the bar and the 640x480
// picture (black, with an empty strip where the bar comes), since the
// compositor may answer two quick changes with the first one's size.
// The window keeps a fixed size and works without a window manager.
//
// Keys go to the sink as QtKeys says, but for those that MenuBarKeys
// gives the menu bar (F10, a lone Alt, and every key while the bar has the
// keyboard); the close button (the window manager's close request) asks
// for an exit and the window stays: the process ends under it.
//
// The other threads never touch the widgets. setTitle queues the title for
// the GUI thread (the title waits for the window when it does not exist
// yet); findWindow asks the GUI thread and waits for the answer: the
// handle of this window when its title is exactly the one asked for (other
// programs' windows are not looked at), else 0. present(), from the stop
// watcher, keeps a changed picture and queues one repaint; an unchanged
// picture costs a comparison. attachMenuBar (for QtMenus) builds the bar
// on the GUI thread and waits for it.
#pragma once

#include <QImage>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/common/MenuBarPresses.h"

namespace kestrel::platform {

class ChartWindow;

class QtWindow final : public Window {
public:
    // The one window's handle; 0 stays "no window".
    static constexpr WindowHandle kHandle = 1;

    QtWindow();
    ~QtWindow() override;
    QtWindow(const QtWindow&) = delete;
    QtWindow& operator=(const QtWindow&) = delete;

    // The program's one window: when it starts, the desktop's stop signals
    // and a lost display become exit requests to its sink (QtSessionEnd),
    // for the rest of the process. Before start; tests leave it off.
    void endWithTheSession() { endsWithSession_ = true; }

    void start(InputSink& sink) override;
    void setTitle(const std::string& title) override;
    WindowHandle findWindow(const std::string& title) override;
    void present(const std::uint8_t* rgb, int width, int height) override;

    // Gives the window `window` a menu bar of plain items with these labels
    // (replacing any bar it had), whose mouse presses go to `presses`.
    // False when `window` is not this window or the window does not exist.
    bool attachMenuBar(WindowHandle window, const std::vector<std::string>& labels, MenuBarPresses& presses);

private:
    void applyTitle();
    void showLatestPicture();

    bool endsWithSession_ = false;

    // GUI thread only.
    ChartWindow* widget_ = nullptr;

    // Guarded by mutex_: the title as last asked for, and the latest picture.
    std::mutex mutex_;
    std::string title_;
    QImage picture_;

    std::atomic<bool> repaintQueued_{false};

    // The stop watcher's thread only: the last picture given.
    std::vector<std::uint8_t> lastRgb_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
};

}  // namespace kestrel::platform
