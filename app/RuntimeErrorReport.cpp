/*
 * Words the error box from two numbers and flattens a box to one log line; nothing is kept between
 * calls.
 */
#include "app/RuntimeErrorReport.h"

namespace kestrel {

RuntimeErrorReport RuntimeErrorReport::forError(std::uint32_t error, std::uint32_t statement) {
    RuntimeErrorReport report;
    report.caption = "Unhandled Error #" + std::to_string(error);
    report.text = "Line:" + std::to_string(statement) + "\n";
    report.text += errorMessage(error);
    report.text += "\nContinue?";
    return report;
}

std::string reportLine(const std::string& caption, const std::string& text) {
    std::string line = caption + ": " + text;
    for (char& c : line) {
        // Each break character gives its own blank, so CR LF leaves two.
        if (c == '\n' || c == '\r') c = ' ';
    }
    return line;
}

}  // namespace kestrel
