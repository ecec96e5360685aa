#include "platform/win32/Win32Window.h"

#include <cstring>
#include <thread>

#include "platform/win32/Win32Resources.h"

namespace kestrel::platform {

namespace {

constexpr char kClassName[] = "KestrelChartWindow";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = 0;
constexpr int kStartWidth = 640;
constexpr int kStartHeight = 400;
// Posted by present(): check the outer size against the picture and the menu bar.
constexpr UINT kFitMessage = WM_APP + 1;

std::uint8_t scanCodeOf(LPARAM lParam) { return static_cast<std::uint8_t>((lParam >> 16) & 0xFF); }

bool isModifier(WPARAM key) {
    switch (key) {
        case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
        case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
        case VK_MENU: case VK_LMENU: case VK_RMENU:
        case VK_LWIN: case VK_RWIN: case VK_APPS:
        case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
            return true;
        default:
            return false;
    }
}

}  // namespace

void Win32Window::start(InputSink& sink) {
    sink_ = &sink;
    std::thread([this] { runWindowThread(); }).detach();
}

void Win32Window::setTitle(const std::string& title) {
    HWND hwnd;
    {
        std::lock_guard lock(mutex_);
        title_ = title;
        hwnd = hwnd_.load();
    }
    // From another thread this sends WM_SETTEXT to the window thread and
    // waits for it; the window thread never waits for us, so this is safe.
    if (hwnd) SetWindowTextA(hwnd, title.c_str());
}

WindowHandle Win32Window::findWindow(const std::string& title) {
    // Window handles are 32-bit values even in 64-bit Windows.
    HWND found = FindWindowA(nullptr, title.c_str());
    return static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(found));
}

void Win32Window::present(const std::uint8_t* rgb, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    // The chart changes about every ten seconds; repainting 50 times a
    // second what is already on screen would only burn time.
    const bool unchanged = width == lastWidth_ && height == lastHeight_ && std::memcmp(rgb, lastRgb_.data(), bytes) == 0;
    if (!unchanged) {
        lastRgb_.assign(rgb, rgb + bytes);
        lastWidth_ = width;
        lastHeight_ = height;
        std::lock_guard lock(mutex_);
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        bgrx_.resize(pixels * 4);
        std::uint8_t* out = bgrx_.data();
        for (std::size_t i = 0; i < pixels; ++i, rgb += 3, out += 4) {
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
            out[3] = 0;
        }
        pictureWidth_ = width;
        pictureHeight_ = height;
        scaleLocked();
    }
    HWND hwnd = hwnd_.load();
    if (!hwnd) return;
    // The first picture after the window exists is painted even when it
    // did not change: it may have arrived before the window was there.
    if (!unchanged || !paintedOnce_.exchange(true)) InvalidateRect(hwnd, nullptr, FALSE);
    // The menu bar arrives from the control thread without telling us, so
    // every picture leads to a size check; one check in flight is enough.
    if (!fitPosted_.exchange(true)) {
        if (!PostMessageA(hwnd, kFitMessage, 0, 0)) fitPosted_ = false;
    }
}

void Win32Window::scaleLocked() {
    scaledWidth_ = scaledLength(pictureWidth_, static_cast<int>(windowDpi_));
    scaledHeight_ = scaledLength(pictureHeight_, static_cast<int>(windowDpi_));
    if (pictureWidth_ <= 0 || pictureHeight_ <= 0) return;
    // At 96 DPI WM_PAINT draws the picture itself.
    if (scaledWidth_ == pictureWidth_ && scaledHeight_ == pictureHeight_) return;
    scaledBgrx_.resize(static_cast<std::size_t>(scaledWidth_) * static_cast<std::size_t>(scaledHeight_) * 4);
    scaler_.scale(bgrx_.data(), pictureWidth_, pictureHeight_, scaledBgrx_.data(), scaledWidth_, scaledHeight_);
}

void Win32Window::runWindowThread() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32Window::windowProc;
    windowClass.hInstance = instance;
    // The program's own icon for the taskbar and Alt+Tab, and its 16-pixel
    // image for the title bar; both null (the system's default) when the
    // program file carries no icon.
    const LPCSTR icon = MAKEINTRESOURCEA(KESTREL_ICON_RESOURCE);
    windowClass.hIcon = LoadIconA(instance, icon);
    windowClass.hIconSm = static_cast<HICON>(LoadImageA(instance, icon, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kClassName;
    RegisterClassExA(&windowClass);

    // Until the window exists its own DPI is unknown; the system's is a
    // good first guess, and fitToPicture corrects it.
    const UINT startDpi = dpi_.windowDpi(nullptr);
    RECT outer{0, 0, scaledLength(kStartWidth, static_cast<int>(startDpi)),
               scaledLength(kStartHeight, static_cast<int>(startDpi))};
    dpi_.adjustWindowRect(outer, kStyle, FALSE, kExStyle, startDpi);

    std::string title;
    {
        std::lock_guard lock(mutex_);
        title = title_;
    }
    HWND hwnd = CreateWindowExA(kExStyle, kClassName, title.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance, this);
    if (!hwnd) return;
    {
        std::lock_guard lock(mutex_);
        windowDpi_ = dpi_.windowDpi(hwnd);
        scaleLocked();
        hwnd_ = hwnd;
        // setTitle may have come between reading the title and the window
        // existing; it then saw no window, so the title is set here.
        if (title_ != title) SetWindowTextA(hwnd, title_.c_str());
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    // A picture given before the window existed is painted by the first
    // WM_PAINT, but nothing asked for the size to fit it; the stop watcher
    // gives a picture again only once it changes.
    fitToPicture(hwnd);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Pause and Break are acted on at WM_KEYDOWN; translating them
        // would add a control character to the key queue as well.
        const bool keyDown = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        if (!(keyDown && (msg.wParam == VK_PAUSE || msg.wParam == VK_CANCEL))) TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

LRESULT CALLBACK Win32Window::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
    return self->handle(hwnd, message, wParam, lParam);
}

LRESULT Win32Window::handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            paint(hwnd);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers the whole client area
        case kFitMessage:
            fitPosted_ = false;
            fitToPicture(hwnd);
            return 0;
        case WM_CHAR:
            sink_->keyPressed(static_cast<std::uint8_t>(wParam & 0xFF), scanCodeOf(lParam));
            return 0;
        case WM_KEYDOWN:
            keyDown(wParam, lParam);
            return 0;
        // No case for WM_SYSKEYDOWN: the system's handling stands. F10 and
        // a lone Alt give the menu bar the keyboard (an item lit by it is a
        // press for the polls, WM_MENUSELECT below), Alt combinations keep
        // their meaning (Alt+F4 closes). While the bar has the keyboard the
        // system's menu loop takes every key, so none of them, Escape
        // included, is queued.
        case WM_CLOSE:
            sink_->exitRequested();
            return 0;
        case WM_MENUSELECT:
            menuSelected(hwnd, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
            break;
        case WM_EXITMENULOOP:
            inMenu_ = false;
            presses_.release();
            break;
        case WM_DPICHANGED:
            dpiChanged(hwnd, LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void Win32Window::keyDown(WPARAM virtualKey, LPARAM lParam) {
    if (virtualKey == VK_PAUSE) {
        sink_->pausePressed();
        return;
    }
    if (virtualKey == VK_CANCEL) {
        sink_->exitRequested();
        return;
    }
    if (isModifier(virtualKey)) return;
    // Keys with a character come again as WM_CHAR and are queued there.
    if (MapVirtualKeyA(static_cast<UINT>(virtualKey), MAPVK_VK_TO_CHAR) != 0) return;
    sink_->keyPressed(0, scanCodeOf(lParam));
}

void Win32Window::menuSelected(HWND hwnd, UINT item, UINT flags, HMENU menu) {
    // Menu mode ends: no item is selected any more.
    if (flags == 0xFFFF && menu == nullptr) {
        inMenu_ = false;
        presses_.release();
        return;
    }
    HMENU bar = GetMenu(hwnd);
    if (bar == nullptr || menu != bar) return;
    // A command item is named by its identifier, a pop-up by its place.
    int position = -1;
    if (flags & MF_POPUP) {
        position = static_cast<int>(item);
    } else {
        const int count = GetMenuItemCount(bar);
        for (int i = 0; i < count; ++i) {
            if (GetMenuItemID(bar, i) == item) {
                position = i;
                break;
            }
        }
    }
    if (!inMenu_) {
        inMenu_ = true;
        presses_.press(position);
    } else {
        presses_.moveTo(position);
    }
}

void Win32Window::dpiChanged(HWND hwnd, UINT dpi, const RECT& suggested) {
    {
        std::lock_guard lock(mutex_);
        windowDpi_ = dpi;
        scaleLocked();
    }
    SetWindowPos(hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The suggestion keeps the proportions of the old size; the client must
    // be the scaled picture's size exactly.
    fitted_ = false;
    fitToPicture(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void Win32Window::paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    int width = 0;
    int height = 0;
    {
        std::lock_guard lock(mutex_);
        width = pictureWidth_;
        height = pictureHeight_;
        const std::uint8_t* bits = bgrx_.data();
        if (width > 0 && height > 0 && (scaledWidth_ != width || scaledHeight_ != height)) {
            width = scaledWidth_;
            height = scaledHeight_;
            bits = scaledBgrx_.data();
        }
        if (width > 0 && height > 0) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = width;
            info.bmiHeader.biHeight = -height;  // top-down rows
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                              static_cast<UINT>(height), bits, &info, DIB_RGB_COLORS);
        }
    }
    // Whatever the picture does not cover is black.
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (client.right > width) {
        RECT right{width, 0, client.right, client.bottom};
        FillRect(dc, &right, black);
    }
    if (client.bottom > height) {
        RECT below{0, height, std::min<LONG>(width, client.right), client.bottom};
        FillRect(dc, &below, black);
    }
    EndPaint(hwnd, &ps);
}

void Win32Window::fitToPicture(HWND hwnd) {
    int width = 0;
    int height = 0;
    UINT dpi = 96;
    {
        std::lock_guard lock(mutex_);
        if (pictureWidth_ <= 0 || pictureHeight_ <= 0) return;
        width = scaledWidth_;
        height = scaledHeight_;
        dpi = windowDpi_;
    }
    HMENU menu = GetMenu(hwnd);
    if (fitted_ && width == fittedWidth_ && height == fittedHeight_ && menu == fittedMenu_) return;
    fitted_ = true;
    fittedWidth_ = width;
    fittedHeight_ = height;
    fittedMenu_ = menu;

    RECT outer{0, 0, width, height};
    dpi_.adjustWindowRect(outer, kStyle, menu != nullptr, kExStyle, dpi);
    int outerWidth = outer.right - outer.left;
    int outerHeight = outer.bottom - outer.top;
    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(hwnd, nullptr, 0, 0, outerWidth, outerHeight, flags);
    // A menu bar that wraps onto a second line is taller than
    // AdjustWindowRectEx assumes: make up the difference once.
    RECT client;
    GetClientRect(hwnd, &client);
    const int missingWidth = width - (client.right - client.left);
    const int missingHeight = height - (client.bottom - client.top);
    if (missingWidth > 0 || missingHeight > 0) {
        outerWidth += std::max(missingWidth, 0);
        outerHeight += std::max(missingHeight, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, outerWidth, outerHeight, flags);
    }
}

}  // namespace kestrel::platform
