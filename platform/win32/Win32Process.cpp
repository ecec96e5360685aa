/*
 * Wraps process-wide calls and starts the two long-running threads. Both start functions return at
 * once; what their callables refer to must live until the process ends, since nothing joins the
 * threads.
 */
#include "platform/win32/Win32Process.h"

#include <windows.h>

#include <thread>
#include <vector>

namespace kestrel::platform {

std::string Win32Process::programPath() {
    // GetModuleFileNameA truncates silently when the buffer is too small;
    // grow until the path fits.
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A length equal to the buffer size means the path was cut, so only a smaller one is
        // complete.
        if (length < buffer.size()) return std::string(buffer.data(), length);
        // Doubling from 260 reaches 33280 here, which ends the loop even if the path still fills
        // the buffer.
        if (buffer.size() >= 32768) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

void Win32Process::setCurrentDirectory(const std::string& folder) { SetCurrentDirectoryA(folder.c_str()); }

void Win32Process::selectExtendedPrecision() {
    std::uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    control = static_cast<std::uint16_t>(control | 0x0300);  // precision control 11b: 64-bit significand
    asm volatile("fldcw %0" : : "m"(control));
}

void Win32Process::startCompanion(std::function<void()> tick, std::uint32_t periodMs) {
    std::thread([tick = std::move(tick), periodMs] {
        for (;;) {
            // The pause follows the work: a 5 ms tick with a 20 ms period repeats about every 25
            // ms.
            tick();
            Sleep(periodMs);
        }
    }).detach();
}

void Win32Process::startControlThread(std::function<void()> body) {
    std::thread([body = std::move(body)] { body(); }).detach();
}

void Win32Process::runUntilExit() {
    for (;;) Sleep(INFINITE);
}

void Win32Process::exitProcess(std::uint32_t code) { ExitProcess(code); }

}  // namespace kestrel::platform
