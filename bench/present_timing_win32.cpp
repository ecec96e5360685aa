// kestrel-present-timing.exe [REPEAT]: what presenting one changed picture
// costs kestrel.exe's window at 96, 144 and 192 DPI, timed on Windows (or
// under Wine).
//
// For each DPI, the work of a change as Win32Window does it: the 640x480
// picture is scaled by SharpScaler to the window's size (not at 96), then
// drawn into a window of that size with SetDIBitsToDevice, and GdiFlush
// waits for the drawing. The best and the median of REPEAT (default 50)
// are printed for the scaling, the drawing and both.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/common/SharpScaler.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
    std::vector<double> scale, draw, both;
};

void print(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("  %-8s best %7.3f ms, median %7.3f ms\n", what, values.front(), values[values.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    const int repeat = argc > 1 ? std::max(3, std::atoi(argv[1])) : 50;
    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "KestrelPresentTiming";
    RegisterClassA(&windowClass);

    for (const int dpi : {96, 144, 192}) {
        const int width = kestrel::platform::scaledLength(kWidth, dpi);
        const int height = kestrel::platform::scaledLength(kHeight, dpi);
        RECT outer{0, 0, width, height};
        AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
        HWND hwnd = CreateWindowA("KestrelPresentTiming", "present timing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);

        std::vector<std::uint8_t> scaled(static_cast<std::size_t>(width) * height * 4);
        kestrel::platform::SharpScaler scaler;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        Figures figures;
        for (int i = 0; i <= repeat; ++i) {
            picture[static_cast<std::size_t>(i) % picture.size()] ^= 0xFF;  // a changed picture each time
            const auto start = Clock::now();
            const std::uint8_t* bits = picture.data();
            if (dpi != 96) {
                scaler.scale(picture.data(), kWidth, kHeight, scaled.data(), width, height);
                bits = scaled.data();
            }
            const auto scaledAt = Clock::now();
            HDC dc = GetDC(hwnd);
            SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                              static_cast<UINT>(height), bits, &info, DIB_RGB_COLORS);
            GdiFlush();
            ReleaseDC(hwnd, dc);
            const auto drawnAt = Clock::now();
            if (i == 0) continue;  // warm-up
            figures.scale.push_back(ms(scaledAt - start));
            figures.draw.push_back(ms(drawnAt - scaledAt));
            figures.both.push_back(ms(drawnAt - start));
        }
        std::printf("%d dpi, %dx%d:\n", dpi, width, height);
        print("scale", figures.scale);
        print("draw", figures.draw);
        print("both", figures.both);
        DestroyWindow(hwnd);
    }
    return 0;
}
