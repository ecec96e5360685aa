// The platform interface: the only way the portable code (app/, input/,
// display/, text/) reaches the operating system.
//
// Each backend folder (platform/win32/, platform/qt/, platform/headless/)
// implements these small interfaces; each program links one backend. Components receive
// only the interfaces they use (the item reader gets Files, the display
// surface gets Clock), bundled for the program in struct Platform.
//
// No Win32 type appears here: handles are plain integers, records are our
// own structs, and a backend translates.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kestrel::platform {

// ---------------------------------------------------------------- clock
// What one thread rings to cut another's Clock::waitMs short. A ring that
// comes while nobody waits is kept for the next wait, which then returns
// at once.
class WakeUp {
public:
    void ring() {
        {
            std::lock_guard lock(mutex_);
            rung_ = true;
        }
        rang_.notify_all();
    }
    // Waits up to `ms` of real time for a ring, and takes it: true when rung.
    bool waitMs(std::uint32_t ms) {
        std::unique_lock lock(mutex_);
        const bool rung = rang_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return rung_; });
        rung_ = false;
        return rung;
    }

private:
    std::mutex mutex_;
    std::condition_variable rang_;
    bool rung_ = false;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the process started. A real clock may go backwards
    // (the system time is set back); callers cope with that.
    virtual std::int64_t nowMs() = 0;
    // Sleeps the calling thread for whole milliseconds.
    virtual void sleepMs(std::uint32_t ms) = 0;
    // True when waitMs returns at a ring: a waiter can then wait in one
    // piece instead of looking for news in short slices.
    virtual bool wakesOnRing() const { return false; }
    // Sleeps up to `ms`, less when `wake` is rung meanwhile (or was before).
    // A clock that does not wake on a ring sleeps the whole time.
    virtual void waitMs(std::uint32_t ms, WakeUp& wake) {
        (void)wake;
        sleepMs(ms);
    }
};

// ---------------------------------------------------------------- files
// Why the operating system refused to open a file, by kind. The item reader
// maps these onto its error numbers.
enum class OpenFailure {
    None,
    PathNotFound,       // a directory on the path is missing
    AccessDenied,       // refused access, write protection, sharing or lock violation
    DeviceUnavailable,  // invalid drive, device not ready
    NotDiskFile,        // it opened, but as a device, pipe or socket, not a file on a disk
    Other,              // file not found and everything else
};

enum class ReadFailure {
    None,
    AccessDenied,  // access denied or lock violation
    Other,
};

// A file opened for reading only, shared for reading and writing with other
// processes. Destroying it closes it.
class File {
public:
    virtual ~File() = default;
    // Reads up to `count` bytes at `offset`; `got` receives how many were
    // read (0 at or past the end). The file is never changed.
    virtual ReadFailure readAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got) = 0;
    // The file's size as the operating system reports it now (bytes that
    // another process appended since the open are counted).
    virtual std::uint64_t currentSize() = 0;
};

class Files {
public:
    virtual ~Files() = default;
    // Opens an existing file for reading. The path is used as given, relative
    // paths against the current directory; whether a backslash separates
    // folders is the backend's to say (on Linux the desktop program takes it
    // as a character of a name). Never creates, writes or locks a file. Only
    // a file on a disk is handed back: a read from a device or a pipe may
    // wait for ever, so such a handle is closed again at once (NotDiskFile).
    virtual std::unique_ptr<File> openForReading(const std::string& path, OpenFailure& why) = 0;
};

// ---------------------------------------------------------------- window
using WindowHandle = std::int32_t;  // 0: no window

// Called by the window thread (or, headless, by the test's script).
class InputSink {
public:
    virtual ~InputSink() = default;
    // A key press: the character code (0 for keys without one) and the scan code.
    virtual void keyPressed(std::uint8_t charCode, std::uint8_t scanCode) = 0;
    virtual void pausePressed() = 0;
    // The close button or Ctrl+Break; from any thread (the backend's own
    // watchers of the session's end call it too).
    virtual void exitRequested() = 0;
    // True once an exit request has been taken up: the control thread then
    // parks at its next event check, without showing another report.
    virtual bool exitTakenUp() const = 0;
};

class Window {
public:
    virtual ~Window() = default;
    // Creates the window (640x400 black client area until the first picture;
    // Qt on Wayland: 640x480 black under the menu bar's place, see QtWindow)
    // on the window thread, which delivers input to `sink`: a thread of its
    // own, or (Qt) the starting thread, whose event loop runUntilExit runs.
    virtual void start(InputSink& sink) = 0;
    // Gives the window its title; before the window exists it takes the
    // title when it is created.
    virtual void setTitle(const std::string& title) = 0;
    // The top-level window whose title is exactly `title`, or 0.
    virtual WindowHandle findWindow(const std::string& title) = 0;
    // Shows a picture of width x height pixels, 3 bytes (red, green, blue)
    // each, row by row from the top-left, one window pixel per picture pixel.
    // Called from the stop watcher; the window asks for a client area of the
    // picture's size.
    virtual void present(const std::uint8_t* rgb, int width, int height) = 0;
};

// ---------------------------------------------------------------- message boxes
enum class Buttons { YesNo, Ok };
enum class Answer { Yes, No, Ok, NotShown };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A system-modal box without owner window and without icon; blocks the
    // calling thread until it is answered. NotShown when it cannot be shown.
    virtual Answer messageBox(const std::string& caption, const std::string& text, Buttons buttons) = 0;
};

// ---------------------------------------------------------------- menu functions
using MenuHandle = std::intptr_t;

// Our own form of the menu-item record. The backend copies it into the
// operating system's record, whose size in bytes is cbSize; fields the
// system never sets stay 0.
struct MenuItemRecord {
    std::uint32_t cbSize = 0;
    std::uint32_t fMask = 0;
    std::uint32_t fType = 0;
    std::uint32_t fState = 0;
    std::uint32_t wID = 0;
    char* dwTypeData = nullptr;  // the menu-text buffer
    std::uint32_t cch = 0;
};

class MenuApi {
public:
    virtual ~MenuApi() = default;
    // The size of the record in the form without the trailing bitmap-handle
    // field, for this build.
    virtual std::uint32_t menuItemRecordSize() const = 0;
    // Loads the menu library and looks up the five functions by name:
    // 0 when all are there, 259 when the library is missing, 260 when a
    // function is missing.
    virtual int loadFunctions() = 0;
    virtual MenuHandle createMenu() = 0;
    virtual std::int32_t getMenuItemCount(MenuHandle menu) = 0;
    virtual std::int32_t insertMenuItem(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) = 0;
    virtual std::int32_t setMenu(WindowHandle window, MenuHandle menu) = 0;
    virtual std::int32_t getMenuItemInfo(MenuHandle menu, std::uint32_t item, std::int32_t byPosition, MenuItemRecord& record) = 0;
};

// ---------------------------------------------------------------- commands
using ProcessHandle = std::intptr_t;  // 0: none

class Shell {
public:
    virtual ~Shell() = default;
    // Starts `file` with `parameters` (none when empty) through the shell,
    // shown normally, without the shell's own error dialogs. Returns the
    // handle of the started process, or 0 when it could not be started.
    virtual ProcessHandle execute(const std::string& file, const std::string& parameters) = 0;
    // Waits without a time limit until the process has ended.
    virtual void waitForProcess(ProcessHandle process) = 0;
    virtual void closeProcessHandle(ProcessHandle process) = 0;
};

// ---------------------------------------------------------------- process
class Process {
public:
    virtual ~Process() = default;
    // Full path of the program file.
    virtual std::string programPath() = 0;
    virtual void setCurrentDirectory(const std::string& folder) = 0;
    // Switches the calling thread's floating-point unit to extended
    // precision (64-bit significand): what long double arithmetic needs
    // where Real is long double (x86-64). On a processor without the x87
    // unit it does nothing: Real there is the portable ExtendedReal, which
    // depends on no floating-point state.
    virtual void selectExtendedPrecision() = 0;
    // Runs `tick` again and again, about every `periodMs`, on a companion
    // thread (the stop watcher) until the process ends.
    virtual void startCompanion(std::function<void()> tick, std::uint32_t periodMs) = 0;
    // Starts the control thread running `body`, which never returns. A
    // backend may hold the start back until runUntilExit (the headless
    // backend runs the control thread on the caller's own thread there).
    virtual void startControlThread(std::function<void()> body) = 0;
    // The starting thread's last call: waits until the process ends.
    [[noreturn]] virtual void runUntilExit() = 0;
    // Ends the process with the exit code. Never returns.
    [[noreturn]] virtual void exitProcess(std::uint32_t code) = 0;
};

// Everything the program uses, bundled by the backend.
struct Platform {
    Clock& clock;
    Files& files;
    Window& window;
    Dialogs& dialogs;
    MenuApi& menus;
    Shell& shell;
    Process& process;
};

}  // namespace kestrel::platform
