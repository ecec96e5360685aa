// ErrorNumbers: every error number the program raises, with its message.
//
// The numbers are fixed: the report box shows them and operators look them
// up in the help file, so a value here never changes. raiseError takes any
// number (a number without a message of its own reads "Unprintable error");
// the program's own code raises only these.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel {

enum class ErrorNumber : std::uint32_t {
    IllegalFunctionCall = 5,
    Overflow = 6,
    BadFileNumber = 52,
    FileNotFound = 53,
    BadFileMode = 54,
    FileAlreadyOpen = 55,
    InputPastEnd = 62,
    BadFileName = 64,
    DeviceUnavailable = 68,
    PermissionDenied = 70,
    PathFileAccessError = 75,
    PathNotFound = 76,
    // Critical: the menu library or one of its functions cannot be loaded.
    MenuLibraryMissing = 259,
    MenuFunctionMissing = 260,
};

// The message the report shows for `error`; "Unprintable error" for a
// number without one.
std::string_view errorMessage(std::uint32_t error);

}  // namespace kestrel
