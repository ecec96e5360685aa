// ChartFrame: everything on the surface that does not depend on the spot
// log: the mode and palette, the chart area with its grid and hour ticks, the
// axis labels, the box of the latest-spot panel and the legend naming the six
// watched calls in their watch colours.
//
// setUpSurface runs once at start-up; drawFrameAndLegend runs on every
// refresh pass after the setup file is read and before the log is plotted.
// Its fill of the chart area is what empties the chart for the new pass;
// nothing else is cleared, so text cells that no text of this pass covers
// keep what an earlier pass wrote there. It leaves the foreground at 15,
// which SpotPlotter writes its texts in.
//
// No step here can fail: every position, colour and palette value is fixed
// and inside the surface's limits. The steps still run through the
// StepRunner so that Pause and a stop request take effect between them.
//
// Statement numbers of drawFrameAndLegend (in drawing order):
//   156..161  watch colours 1..6
//   162       "Calls spotted:" heading
//   163..168  legend text of watched call 1..6 in its watch colour
//   169       foreground 15
//   170       "Other:"
//   171..176  legend dot of watched call 1..6 (circles of radius 3, 2, 1)
//   177       marker pixel of other calls
//   178       box of the latest-spot panel
//   179       chart area filled
//   180       chart area outline
//   181..184  grid lines at rows 279, 215, 151, 87
//   185..209  hour ticks 0..24
//   210       foreground 15
//   211       hour labels
//   212..219  SNR labels -10 .. 25 dB
//   220       " dB"
//   221       "SNR"
#pragma once

#include <array>

#include "core/StepRunner.h"
#include "display/DisplaySurface.h"
#include "input/SetupFile.h"

namespace kestrel {

// Chart geometry, in pixels.
inline constexpr int kChartOriginX = 32;  // column of hour 0
inline constexpr int kChartWidth = 572;   // the chart area ends at origin + width + 8 = 612
inline constexpr int kChartBaseY = 298;   // row from which heights are measured upwards

// Palette indices the frame and the plot use.
inline constexpr int kBackgroundColour = 0;  // pale cream after setUpSurface
inline constexpr int kChartColour = 14;      // inside of the chart area (white)
inline constexpr int kTextColour = 15;       // texts, other calls (black)
inline constexpr int kGridColour = 7;
inline constexpr int kOutlineColour = 8;

// Watch colour of watched call k is kColours[k - 1], fixed by position.
struct WatchColours {
    static constexpr std::array<int, 6> kColours{2, 12, 7, 13, 1, 4};
};

class ChartFrame {
public:
    explicit ChartFrame(DisplaySurface& surface);

    // Statements 108..111: mode, clear, and palette entries 0, 14 and 15.
    void setUpSurface(StepRunner& steps);

    // Statements 156..221 (see above): frame and legend for this pass.
    void drawFrameAndLegend(StepRunner& steps, const SetupData& setup);

    // The watch colours as assigned by the latest drawFrameAndLegend.
    const std::array<int, 6>& watchColours() const { return watchColours_; }

private:
    DisplaySurface& surface_;
    std::array<int, 6> watchColours_{};
};

}  // namespace kestrel
