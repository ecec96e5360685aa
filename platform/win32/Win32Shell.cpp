/*
 * Hands a command to the shell and gives the caller a process handle to own: execute returns it,
 * waitForProcess blocks on it but leaves it open, and closeProcessHandle releases it, so closing
 * comes last.
 */
#include "platform/win32/Win32Shell.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

namespace kestrel::platform {

// The record of the command's start: 60 bytes on 32-bit Windows, 112 in a
// 64-bit program.
#if defined(_WIN64)
static_assert(sizeof(SHELLEXECUTEINFOA) == 112, "the 64-bit SHELLEXECUTEINFOA");
#else
static_assert(sizeof(SHELLEXECUTEINFOA) == 60, "the 32-bit SHELLEXECUTEINFOA");
#endif

ProcessHandle Win32Shell::execute(const std::string& file, const std::string& parameters) {
    SHELLEXECUTEINFOA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    // Without SEE_MASK_NOCLOSEPROCESS, hProcess would stay null even for a new process, and a
    // successful start would come back as kStartedWithoutProcess.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = SW_SHOW;
    if (!ShellExecuteExA(&info)) return 0;
    if (info.hProcess == nullptr) return kStartedWithoutProcess;
    return reinterpret_cast<ProcessHandle>(info.hProcess);
}

void Win32Shell::waitForProcess(ProcessHandle process) {
    // 0 is execute's result for a failed start; skipping it here lets a caller pass that result on
    // unchecked.
    if (process == 0 || process == kStartedWithoutProcess) return;
    WaitForSingleObject(reinterpret_cast<HANDLE>(process), INFINITE);
}

void Win32Shell::closeProcessHandle(ProcessHandle process) {
    if (process == 0 || process == kStartedWithoutProcess) return;
    CloseHandle(reinterpret_cast<HANDLE>(process));
}

}  // namespace kestrel::platform
