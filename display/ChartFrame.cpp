#include "display/ChartFrame.h"

#include <string_view>

namespace kestrel {

namespace {

// Palette values in 6-bit components: red + 256 * green + 65536 * blue.
constexpr std::int64_t kCream = 3358271;  // 63, 62, 51
constexpr std::int64_t kWhite = 4144959;  // 63, 63, 63
constexpr std::int64_t kBlack = 0;

struct TextPosition {
    int row;
    int column;
};

struct Point {
    int x;
    int y;
};

// Legend of watched call k at index k - 1: text cell and dot centre. The dot
// stands in the text row of its call, two columns left of the text.
constexpr std::array<TextPosition, 6> kLegendText{{{23, 12}, {24, 12}, {25, 12}, {23, 25}, {24, 25}, {25, 25}}};
constexpr std::array<Point, 6> kLegendDot{{{78, 360}, {78, 376}, {78, 392}, {182, 360}, {182, 376}, {182, 392}}};
constexpr Point kOtherMarker{78, 408};

// The latest-spot panel's box surrounds text row 22 from column 49 to 74.
constexpr Point kPanelBoxTopLeft{388, 333};
constexpr Point kPanelBoxBottomRight{586, 352};

constexpr int kChartLeft = kChartOriginX - 2;                // 30
constexpr int kChartRight = kChartOriginX + kChartWidth + 8;  // 612
constexpr int kChartTop = kChartBaseY - 257;                 // 41
constexpr int kChartBottom = kChartBaseY + 2;                // 300

// Heights of the grid lines above the base line: -10, 0, +10 and +20 dB.
constexpr std::array<int, 4> kGridHeights{19, 83, 147, 211};
constexpr int kGridLeft = kChartOriginX - 5;  // sticks out 3 pixels left of the area

constexpr int kHourPixels = 24;
constexpr int kTickTop = kChartBaseY + 3;     // 301
constexpr int kTickBottom = kChartBaseY + 6;  // 304, repainted by the hour labels' cells

// Each two-digit label is centred on its even-hour tick; "hrs" starts at the
// 24-hour tick.
constexpr std::string_view kHourLabels = "00    02    04    06    08    10    12    14    16    18    20    22     hrs";
static_assert(kHourLabels.size() == 76);

struct Label {
    int row;
    std::string_view text;
};

// Each SNR label stands on the text row holding the pixel row of its value.
constexpr std::array<Label, 8> kSnrLabels{{
    {18, "-10"}, {16, "- 5"}, {14, "  0"}, {12, "  5"}, {10, " 10"}, {8, " 15"}, {6, " 20"}, {4, " 25"},
}};

}  // namespace

ChartFrame::ChartFrame(DisplaySurface& surface) : surface_(surface) {}

void ChartFrame::setUpSurface(StepRunner& steps) {
    steps.step(108, [&] {
        surface_.selectMode();
        surface_.clear();
    });
    steps.step(109, [&] { surface_.setPaletteEntry(kBackgroundColour, kCream); });
    steps.step(110, [&] { surface_.setPaletteEntry(kChartColour, kWhite); });
    steps.step(111, [&] { surface_.setPaletteEntry(kTextColour, kBlack); });
}

void ChartFrame::drawFrameAndLegend(StepRunner& steps, const SetupData& setup) {
    for (int k = 0; k < 6; ++k) {
        steps.step(156 + k, [&] { watchColours_[k] = WatchColours::kColours[k]; });
    }

    // The foreground is 15 here on every pass: selectMode leaves it so, and
    // statement 210 leaves it so for the next pass.
    steps.step(162, [&] {
        surface_.locate(22, 10);
        surface_.writeText("Calls spotted:", false);
    });

    for (int k = 0; k < 6; ++k) {
        steps.step(163 + k, [&] {
            surface_.setForeground(watchColours_[k]);
            surface_.locate(kLegendText[k].row, kLegendText[k].column);
            surface_.writeText(setup.watchedCalls[k], false);
        });
    }

    steps.step(169, [&] { surface_.setForeground(kTextColour); });
    steps.step(170, [&] {
        surface_.locate(26, 12);
        surface_.writeText("Other:", false);
    });

    // No centre pixel: the dot is the three outlines alone.
    for (int k = 0; k < 6; ++k) {
        steps.step(171 + k, [&] {
            for (int radius = 3; radius >= 1; --radius) {
                surface_.drawCircle(kLegendDot[k].x, kLegendDot[k].y, radius, watchColours_[k]);
            }
        });
    }

    steps.step(177, [&] { surface_.setPixel(kOtherMarker.x, kOtherMarker.y, kTextColour); });
    steps.step(178, [&] {
        surface_.drawBox(kPanelBoxTopLeft.x, kPanelBoxTopLeft.y, kPanelBoxBottomRight.x, kPanelBoxBottomRight.y,
                         kOutlineColour);
    });

    steps.step(179, [&] { surface_.fillBox(kChartLeft, kChartBottom, kChartRight, kChartTop, kChartColour); });
    steps.step(180, [&] { surface_.drawBox(kChartLeft, kChartBottom, kChartRight, kChartTop, kOutlineColour); });

    // Drawn after the outline, so the outline takes the grid colour where
    // they cross.
    for (int i = 0; i < 4; ++i) {
        const int row = kChartBaseY - kGridHeights[i];
        steps.step(181 + i, [&] { surface_.drawLine(kGridLeft, row, kChartRight, row, kGridColour); });
    }

    for (int hour = 0; hour <= 24; ++hour) {
        const int column = kChartOriginX + kHourPixels * hour;
        steps.step(185 + hour, [&] { surface_.drawLine(column, kTickTop, column, kTickBottom, kOutlineColour); });
    }

    steps.step(210, [&] { surface_.setForeground(kTextColour); });
    steps.step(211, [&] {
        surface_.locate(20, 4);
        surface_.writeText(kHourLabels, false);
    });

    for (int i = 0; i < 8; ++i) {
        steps.step(212 + i, [&] {
            surface_.locate(kSnrLabels[i].row, 1);
            surface_.writeText(kSnrLabels[i].text, false);
        });
    }

    steps.step(220, [&] {
        surface_.locate(3, 1);
        surface_.writeText(" dB", false);
    });
    steps.step(221, [&] {
        surface_.locate(19, 1);
        surface_.writeText("SNR", false);
    });
}

}  // namespace kestrel
