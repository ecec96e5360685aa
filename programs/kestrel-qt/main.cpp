// kestrel: the Linux desktop program. Builds the Qt backend bundle and runs
// the program on it; every box it shows is also written to standard error
// as one line.
#include <QApplication>
#include <QtGlobal>

#include <cstdlib>
#include <iostream>
#include <limits>

#include "app/LoggedDialogs.h"
#include "app/Program.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/SteadyClock.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtMenus.h"
#include "platform/qt/QtProcess.h"
#include "platform/qt/QtShell.h"
#include "platform/qt/QtWindow.h"

// Real is long double unless the build computes it with the portable
// ExtendedReal (KESTREL_PORTABLE_REAL, forced where long double is another
// format); long double must then be the x87 format.
#if !defined(KESTREL_PORTABLE_REAL)
static_assert(std::numeric_limits<long double>::digits == 64,
              "the number conversions need long double with a 64-bit significand (x86-64), "
              "or the build option KESTREL_PORTABLE_REAL");
#endif

int main() {
    using namespace kestrel::platform;
    // The clock first: it counts from here, the start of the process.
    static SteadyClock clock;

    // Without a display Qt would abort in its own words; say it plainly.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::cerr << "kestrel: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
        return 1;
    }
    // The chart is shown one screen pixel per picture pixel: the desktop's
    // scaling for high-resolution screens, automatic or asked for, would
    // stretch it.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    // The program takes no arguments, so none reach Qt either.
    static int argc = 1;
    static char name[] = "kestrel";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    // The window's close button asks the program to end; Qt must not end it
    // on its own when the last box closes.
    QApplication::setQuitOnLastWindowClosed(false);

    // A backslash in the log path is an ordinary character of a file name here.
    static PosixFiles files(Backslash::Character);
    static QtWindow window;
    static QtDialogs boxes;
    static kestrel::LoggedDialogs dialogs(boxes, std::cerr);
    static QtMenus menus(window);
    static QtShell shell;
    static QtProcess process;
    static Platform platform{clock, files, window, dialogs, menus, shell, process};
    kestrel::runProgram(platform);
}
