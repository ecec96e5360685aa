// ComposedPass: the refresh half of one pass of the main loop, built from
// the program's own components on any platform's files and clock, without
// a window: read the setup file, draw the frame and legend, empty the
// others list, read and plot the whole spot log, close channel 1.
//
// The benchmark for Windows uses it (no headless backend there); on Linux
// the benchmark runs the real Program instead. Error reports are counted
// and answered Yes, as the render tool does, so a bad folder shows up as a
// non-zero count instead of a message box.
#pragma once

#include <cstdint>

#include "app/ErrorState.h"
#include "app/StepRunner.h"
#include "display/ChartFrame.h"
#include "display/DisplaySurface.h"
#include "display/SpotPlotter.h"
#include "input/ItemReader.h"
#include "input/SetupFile.h"
#include "input/SpotLog.h"
#include "platform/Platform.h"

namespace kestrel::bench {

class ComposedPass {
public:
    // The setup file is read from the current directory, as the program does.
    ComposedPass(platform::Files& files, platform::Clock& clock);

    void run();

    std::uint32_t reports() const { return checker_.reports; }
    const SpotRecord& record() const { return record_; }
    DisplaySurface& surface() { return surface_; }

private:
    struct CountingChecker final : EventChecker {
        explicit CountingChecker(ErrorState& e) : errors(e) {}
        void checkEvents(std::uint32_t) override {
            errors.clearEventFlag();
            if (errors.isPending()) {
                ++reports;
                errors.clearPending();
            }
        }
        ErrorState& errors;
        std::uint32_t reports = 0;
    };

    ErrorState errors_;
    CountingChecker checker_{errors_};
    StepRunner steps_{errors_, checker_};
    DisplaySurface surface_;
    ItemReader reader_;
    ChartFrame chartFrame_{surface_};
    SpotPlotter plotter_{surface_, errors_};
    SetupData setup_;
    SpotLogHeader header_;
    SpotRecord record_;
};

}  // namespace kestrel::bench
