// Shared by the chart tests: a surface on a clock that never sleeps, a step
// runner whose event check runs after every step and records its statement
// number, and a reader of the text cells of the surface back into
// characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "display/DisplaySurface.h"
#include "display/VgaFont.h"
#include "tests/support/RecordingChecker.h"
#include "tests/support/SurfaceTestSupport.h"

namespace kestrel::testing {

struct ChartBench {
    ErrorState errors;
    FakeClock clock;
    DisplaySurface surface{errors, clock};
    RecordingChecker checker{errors, RecordingChecker::Mode::EveryStep};
    StepRunner steps{errors, checker};
};

// The characters shown in `count` cells from (row, column), read by the
// glyph mask of `colour`; '?' for a cell that shows no printable character.
inline std::string readCells(const DisplaySurface& surface, int row, int column, int count, int colour) {
    std::string out;
    for (int c = column; c < column + count; ++c) {
        const int left = (c - 1) * 8;
        const int top = (row - 1) * 16;
        char found = '?';
        for (int code = 32; code < 127 && found == '?'; ++code) {
            bool same = true;
            for (int y = 0; y < 16 && same; ++y) {
                for (int x = 0; x < 8 && same; ++x) {
                    const bool set = (kVgaFont[code][y] >> (7 - x)) & 1;
                    same = set == (surface.pixel(left + x, top + y) == colour);
                }
            }
            if (same) found = static_cast<char>(code);
        }
        out += found;
    }
    return out;
}

}  // namespace kestrel::testing
