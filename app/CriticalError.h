// raiseCriticalError: the errors that end the program without a question.
//
// A system-modal box with caption "Critical Error", an OK button and the
// error's own message; when it is answered the process ends at once with
// exit code 0. No report, no stop sequence, and a pending error does not
// hold it back.
#pragma once

#include <string_view>

#include "core/ErrorNumbers.h"
#include "platform/Platform.h"

namespace kestrel {

inline constexpr int kLibraryMissing = static_cast<int>(ErrorNumber::MenuLibraryMissing);
inline constexpr int kFunctionMissing = static_cast<int>(ErrorNumber::MenuFunctionMissing);

std::string_view criticalErrorMessage(int n);

[[noreturn]] void raiseCriticalError(int n, platform::Dialogs& dialogs, platform::Process& process);

}  // namespace kestrel
