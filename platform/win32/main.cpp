// kestrel.exe: builds the Win32 backend bundle and runs the program on it.
#include <windows.h>

#include "app/Program.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32Window.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace kestrel::platform;
    // The clock first: it counts from here, the start of the process.
    static Win32Clock clock;
    static Win32Files files;
    static Win32Window window;
    static Win32Dialogs dialogs;
    static Win32Menus menus;
    static Win32Shell shell;
    static Win32Process process;
    static Platform platform{clock, files, window, dialogs, menus, shell, process};
    kestrel::runProgram(platform);
}
