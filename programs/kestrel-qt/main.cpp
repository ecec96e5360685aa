// kestrel: the Linux desktop program. Builds the Qt backend bundle and runs
// the program on it; every box it shows is also written to standard error
// as one line. `kestrel --version` and `kestrel --help` answer without a
// window; the program itself takes no arguments.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>

#include "app/LoggedDialogs.h"
#include "app/Program.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/ProgramFile.h"
#include "platform/posix/SteadyClock.h"
#include "platform/posix/UserFolder.h"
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

namespace {

// The installed icon from the desktop's icon theme (share/icons/hicolor),
// else the one beside the program in the portable folder.
QIcon programIcon() {
    QIcon icon = QIcon::fromTheme(QStringLiteral("kestrel"));
    if (icon.isNull()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/kestrel.png");
        if (QFileInfo::exists(beside)) icon = QIcon(beside);
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kestrel::platform;
    // The clock first: it counts from here, the start of the process.
    static SteadyClock clock;

    if (argc > 1) {
        if (std::strcmp(argv[1], "--version") == 0 && argc == 2) {
            std::cout << "kestrel " KESTREL_VERSION "\n";
            return 0;
        }
        const bool help = std::strcmp(argv[1], "--help") == 0 && argc == 2;
        (help ? std::cout : std::cerr)
            << "usage: kestrel [--help | --version]\n"
               "Kestrel follows the spot log named in KestrelUS003.set, in Kestrel's folder,\n"
               "and draws it every ten seconds; see \"Kestrel Help.txt\". Installed from the\n"
               "package, Kestrel's folder is your own: $XDG_CONFIG_HOME/kestrel, by default\n"
               "~/.config/kestrel, made from the samples on your first start.\n";
        return help ? 0 : 2;
    }

    // Without a display Qt would abort in its own words; say it plainly.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::cerr << "kestrel: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
        return 1;
    }

    // Installed from the package, the program runs in the user's own Kestrel
    // folder, made from the shipped samples on the first start: the one
    // write, done before the program proper starts.
    const RunPlace place = placeToRun(programFileRealPath(), "kestrel", std::getenv("XDG_CONFIG_HOME"),
                                      std::getenv("HOME"));
    // The window takes the scale the desktop asks for, 150 % as well as 200 %
    // (Qt would round 1.5 to 2); the window scales the picture to it.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // The program takes no arguments, so none reach Qt either.
    static int qtArgc = 1;
    static char name[] = "kestrel";
    static char* qtArgv[] = {name, nullptr};
    static QApplication app(qtArgc, qtArgv);
    // The window's close button asks the program to end; Qt must not end it
    // on its own when the last box closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // The desktop matches the window with kestrel.desktop (its icon and name
    // in the taskbar); where it shows the window's own icon, it is Kestrel's.
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrel"));
    QApplication::setWindowIcon(programIcon());
    // Started from the desktop's menu, standard error is seen by nobody.
    if (!place.error.empty()) {
        std::cerr << "kestrel: " << place.error << '\n';
        QMessageBox::critical(nullptr, "Kestrel", QString::fromStdString("Kestrel cannot start: " + place.error));
        return 1;
    }

    // A backslash in the log path is an ordinary character of a file name here.
    static PosixFiles files(Backslash::Character);
    // The report of a failed open names the file on standard error.
    static kestrel::FailedOpenNote noted(files, [](const std::string& path) { return files.shownName(path); });
    static QtWindow window;
    // A logout ends the program as the close button does: SIGTERM, SIGHUP,
    // SIGINT and the end of the display.
    window.endWithTheSession();
    static QtDialogs boxes;
    static kestrel::LoggedDialogs dialogs(boxes, std::cerr, &noted);
    static QtMenus menus(window);
    static QtShell shell;
    static QtProcess process(place.programPath);
    static Platform platform{clock, noted, window, dialogs, menus, shell, process};
    kestrel::runProgram(platform);
}
