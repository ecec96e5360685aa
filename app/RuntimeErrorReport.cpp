#include "app/RuntimeErrorReport.h"

#include <array>
#include <utility>

namespace kestrel {

namespace {

constexpr std::array<std::pair<std::uint32_t, std::string_view>, 12> kMessages{{
    {5, "Illegal function call"},
    {6, "Overflow"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {75, "Path/File access error"},
    {76, "Path not found"},
}};

}  // namespace

std::string_view errorMessage(std::uint32_t error) {
    for (const auto& [number, message] : kMessages) {
        if (number == error) return message;
    }
    return "Unprintable error";
}

RuntimeErrorReport RuntimeErrorReport::forError(std::uint32_t error, std::uint32_t statement) {
    RuntimeErrorReport report;
    report.caption = "Unhandled Error #" + std::to_string(error);
    report.text = "Line:" + std::to_string(statement) + "\n";
    report.text += errorMessage(error);
    report.text += "\nContinue?";
    return report;
}

}  // namespace kestrel
