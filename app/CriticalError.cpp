#include "app/CriticalError.h"

#include <cstdlib>
#include <string>

namespace kestrel {

std::string_view criticalErrorMessage(int n) {
    switch (n) {
    case kLibraryMissing: return "Cannot find dynamic library file";
    case kFunctionMissing: return "Sub/Function does not exist in dynamic library";
    default: return "Unprintable error";
    }
}

void raiseCriticalError(int n, platform::Dialogs& dialogs, platform::Process& process) {
    dialogs.messageBox("Critical Error", std::string(criticalErrorMessage(n)), platform::Buttons::Ok);
    process.exitProcess(0);
    std::abort();  // exitProcess does not return; the compiler cannot see through the call
}

}  // namespace kestrel
