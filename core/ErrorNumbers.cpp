/*
 * Looks an error number up in a small constant table, row by row, and falls back to one fixed
 * text.
 */
#include "core/ErrorNumbers.h"

#include <array>
#include <utility>

namespace kestrel {

namespace {

using enum ErrorNumber;

// The 12 must match the rows: a spare one would be number 0 with an empty message. 259 and 260
// have no row, so they get the fallback.
constexpr std::array<std::pair<ErrorNumber, std::string_view>, 12> kMessages{{
    {IllegalFunctionCall, "Illegal function call"},
    {Overflow, "Overflow"},
    {BadFileNumber, "Bad file name or number"},
    {FileNotFound, "File not found"},
    {BadFileMode, "Bad file mode"},
    {FileAlreadyOpen, "File already open"},
    {InputPastEnd, "Input past end of file"},
    {BadFileName, "Bad file name"},
    {DeviceUnavailable, "Device unavailable"},
    {PermissionDenied, "Permission denied"},
    {PathFileAccessError, "Path/File access error"},
    {PathNotFound, "Path not found"},
}};

}  // namespace

std::string_view errorMessage(std::uint32_t error) {
    for (const auto& [number, message] : kMessages) {
        if (static_cast<std::uint32_t>(number) == error) return message;
    }
    return "Unprintable error";
}

}  // namespace kestrel
