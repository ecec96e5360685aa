// Win32Dpi: the screen scale of a window, on every Windows from 7 SP1 on.
//
// The functions that report a window's own DPI came with later Windows
// (GetDpiForMonitor in shcore.dll with 8.1, GetDpiForWindow and
// AdjustWindowRectExForDpi in user32.dll with 10 version 1607). Importing
// them would keep kestrel.exe from starting where they are missing, so
// they are looked up by name once, at construction; where they are missing
// the next older way answers, down to the system DPI (the screen's
// LOGPIXELSX), which is what Windows 7 scales by. 96 is a scale of 1.
#pragma once

#include <windows.h>

namespace kestrel::platform {

class Win32Dpi {
public:
    Win32Dpi();

    // The DPI the window is shown at: its own (10), its monitor's (8.1) or
    // the system's.
    UINT windowDpi(HWND hwnd) const;

    // AdjustWindowRectEx at the given DPI; where the system cannot take a
    // DPI, at its own (the metrics Windows 7 and 8.1 draw the frame with).
    BOOL adjustWindowRect(RECT& rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) const;

private:
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

    GetDpiForWindowFn getDpiForWindow_ = nullptr;
    AdjustWindowRectExForDpiFn adjustWindowRectExForDpi_ = nullptr;
    GetDpiForMonitorFn getDpiForMonitor_ = nullptr;
    UINT systemDpi_ = 96;
};

}  // namespace kestrel::platform
