// ComposedPass: the refresh pass on any platform's files and clock, without
// a window or the rest of the program.
//
// The benchmark for Windows uses it (no headless backend there); on Linux
// the benchmark runs the real Program instead. Error reports are counted
// and answered Yes, as the render tool does, so a bad folder shows up as a
// non-zero count instead of a message box.
#pragma once

#include <cstdint>

#include "app/RefreshPass.h"
#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "display/DisplaySurface.h"
#include "input/ItemReader.h"
#include "platform/Platform.h"

namespace kestrel::bench {

class ComposedPass {
public:
    // The setup file is read from the current directory, as the program does.
    ComposedPass(platform::Files& files, platform::Clock& clock, RefreshPass::Resume resume = RefreshPass::Resume::On);

    // The refresh pass, then channel 1 closed as the main loop does (291).
    void run();

    std::uint32_t reports() const { return checker_.reports; }
    const SpotRecord& record() const { return pass_.record(); }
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
    RefreshPass pass_;
};

}  // namespace kestrel::bench
