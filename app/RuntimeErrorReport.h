// RuntimeErrorReport: the caption and text of the box that reports a
// pending error at the end of a step.
//
// Caption "Unhandled Error #53"; text "Line:146\nFile not found\nContinue?".
// Numbers are written in decimal with nothing between them and the colon or
// number sign; an error without a message of its own reads
// "Unprintable error".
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

}  // namespace kestrel
