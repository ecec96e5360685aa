// TEMPORARY stand-ins until the input, menu and app helpers' Win32 classes
// and the program entry land; removed then. They let the window be built
// and tried under Wine early.
#pragma once

#include <windows.h>

#include <atomic>
#include <vector>

#include "platform/Platform.h"

namespace kestrel::platform::standin {

// An open here always fails with Other and a null pointer, so the caller takes its failure path.
class Files final : public platform::Files {
public:
    std::unique_ptr<File> openForReading(const std::string&, OpenFailure& why) override {
        why = OpenFailure::Other;
        return nullptr;
    }
};

// Loading reports success (0, as in Win32Menus), yet createMenu returns 0, the value Win32Menus
// gives when it has no function to call, so no menu bar comes of it.
class Menus final : public MenuApi {
public:
    std::uint32_t menuItemRecordSize() const override { return 72; }
    int loadFunctions() override { return 0; }
    MenuHandle createMenu() override { return 0; }
    std::int32_t getMenuItemCount(MenuHandle) override { return 0; }
    std::int32_t insertMenuItem(MenuHandle, std::uint32_t, std::int32_t, MenuItemRecord&) override { return 0; }
    std::int32_t setMenu(WindowHandle, MenuHandle) override { return 0; }
    std::int32_t getMenuItemInfo(MenuHandle, std::uint32_t, std::int32_t, MenuItemRecord&) override { return 0; }
};

class Shell final : public platform::Shell {
public:
    ProcessHandle execute(const std::string&, const std::string&) override { return 0; }
    void waitForProcess(ProcessHandle) override {}
    void closeProcessHandle(ProcessHandle) override {}
};

// A cream 640x480 picture; Escape turns 25 cells of row 30 black, the next key ends.
struct Sink final : InputSink {
    std::atomic<int> stage{0};
    std::atomic<bool> exit{false};
    void keyPressed(std::uint8_t code, std::uint8_t) override {
        // At stage 0 a key other than Escape does nothing; at stage 1 any key ends the run, a
        // second Escape included.
        if (stage == 0 && code == 27) stage = 1;
        else if (stage == 1) exit = true;
    }
    void pausePressed() override {}
    void exitRequested() override { exit = true; }
};

inline int runProgram(Platform& p) {
    static Sink sink;
    p.window.setTitle("Kestrel V0.03 US Edition 13/07/15");
    p.window.start(sink);
    static std::vector<std::uint8_t> rgb;
    p.process.startCompanion([&p] {
        // Black at 640x400 for the clock's first second, then 640x480, so the window has to refit
        // itself to a new picture size.
        const int h = p.clock.nowMs() < 1000 ? 400 : 480;
        rgb.assign(640 * h * 3, 0);
        if (h == 480) {
            for (int i = 0; i < 640 * 480; ++i) { rgb[i * 3] = 255; rgb[i * 3 + 1] = 251; rgb[i * 3 + 2] = 207; }
            // With 8x16 cells, row 30 counted from 1 starts at y = 29 * 16 = 464, and 25 cells are
            // 200 pixels wide.
            if (sink.stage == 1)
                for (int y = 464; y < 480; ++y)
                    for (int x = 0; x < 200; ++x) rgb[(y * 640 + x) * 3] = rgb[(y * 640 + x) * 3 + 1] = rgb[(y * 640 + x) * 3 + 2] = 0;
        }
        p.window.present(rgb.data(), 640, h);
        // The sink only sets a flag on the window's thread; this tick, about every 20 ms, is what
        // ends the process.
        if (sink.exit) p.process.exitProcess(0);
    }, 20);
    for (;;) p.clock.sleepMs(1000);
}

}  // namespace kestrel::platform::standin
