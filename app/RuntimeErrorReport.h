// RuntimeErrorReport: the caption and text of the box that reports a
// pending error at the end of a step.
//
// Caption "Unhandled Error #53"; text "Line:146\nFile not found\nContinue?".
// Numbers are written in decimal with nothing between them and the colon or
// number sign; an error without a message of its own reads
// "Unprintable error".
//
// reportLine gives any box as one line for a log: "caption: text", each
// line break of the text written as a blank, so "Unhandled Error #53:
// Line:146 File not found Continue?".
#pragma once

#include <cstdint>
#include <string>

#include "core/ErrorNumbers.h"

namespace kestrel {

struct RuntimeErrorReport {
    std::string caption;
    std::string text;

    static RuntimeErrorReport forError(std::uint32_t error, std::uint32_t statement);
};

std::string reportLine(const std::string& caption, const std::string& text);

}  // namespace kestrel
