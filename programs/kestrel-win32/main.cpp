// kestrel.exe: builds the Win32 backend bundle and runs the program on it.
#include <windows.h>

#include "app/Program.h"
#include "platform/common/MenuBarPresses.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32Window.h"

#include <cfloat>

// Every double operation rounds once, to double, as in the 64-bit program:
// on SSE2. The x87 of a 32-bit build would first round to its own
// precision (FLT_EVAL_METHOD 2); the top CMakeLists.txt gives every file of
// such a build -msse2 -mfpmath=sse.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic is not done in double (SSE2)");

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace kestrel::platform;
    // The clock first: it counts from here, the start of the process.
    static Win32Clock clock;
    static Win32Files files;
    // Quick presses on the menu bar, from the window thread to the polls.
    static MenuBarPresses presses;
    static Win32Window window{presses};
    static Win32Dialogs dialogs;
    static Win32Menus menus{presses};
    static Win32Shell shell;
    static Win32Process process;
    static Platform platform{clock, files, window, dialogs, menus, shell, process};
    // Loading the display driver is the slow part of a window's first
    // creation (seconds on a busy machine under Wine). Paying it here, before
    // the control thread starts its one-second wait for the window, lets the
    // window thread create the window well within that wait.
    ReleaseDC(nullptr, GetDC(nullptr));
    kestrel::runProgram(platform);
}
