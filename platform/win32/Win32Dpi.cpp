/*
 * The constructor settles which system functions exist and reads the screen's DPI once; the two
 * queries then only pick among those stored results and change nothing. Each falls back when its
 * preferred function is absent, and windowDpi also when a call gives no usable value.
 */
#include "platform/win32/Win32Dpi.h"

namespace kestrel::platform {

namespace {

// A cast through void (*)() is the one the compiler accepts between
// unrelated function types without a warning.
template <class Fn>
Fn lookUp(HMODULE library, const char* name) {
    // A library that did not load gives the same null as a missing function, so callers test only
    // the pointer.
    if (library == nullptr) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

}  // namespace

Win32Dpi::Win32Dpi() {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    getDpiForWindow_ = lookUp<GetDpiForWindowFn>(user32, "GetDpiForWindow");
    adjustWindowRectExForDpi_ = lookUp<AdjustWindowRectExForDpiFn>(user32, "AdjustWindowRectExForDpi");
    // shcore.dll stays loaded, because the stored pointer is called later.
    if (getDpiForWindow_ == nullptr) {
        // Windows 8.1: per monitor, from shcore.dll (absent on 7).
        getDpiForMonitor_ = lookUp<GetDpiForMonitorFn>(LoadLibraryA("shcore.dll"), "GetDpiForMonitor");
    }
    HDC screen = GetDC(nullptr);
    if (screen != nullptr) {
        const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
        if (dpi > 0) systemDpi_ = static_cast<UINT>(dpi);
        ReleaseDC(nullptr, screen);
    }
}

UINT Win32Dpi::windowDpi(HWND hwnd) const {
    if (getDpiForWindow_ != nullptr) {
        const UINT dpi = getDpiForWindow_(hwnd);
        // On 0, getDpiForMonitor_ is null here, so systemDpi_ answers.
        if (dpi > 0) return dpi;
    }
    if (getDpiForMonitor_ != nullptr) {
        UINT x = 0;
        UINT y = 0;
        // A window off every screen still gets the nearest monitor's DPI.
        if (getDpiForMonitor_(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x, &y) == S_OK &&
            x > 0) {
            return x;
        }
    }
    return systemDpi_;
}

BOOL Win32Dpi::adjustWindowRect(RECT& rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) const {
    if (adjustWindowRectExForDpi_ != nullptr) return adjustWindowRectExForDpi_(&rect, style, menu, exStyle, dpi);
    return AdjustWindowRectEx(&rect, style, menu, exStyle);
}

}  // namespace kestrel::platform
