#include "display/SpotPlotter.h"

#include <algorithm>
#include <array>

#include "display/ChartFrame.h"
#include "text/TextConversions.h"

namespace kestrel {

namespace {

constexpr int kPanelRow = 22;
constexpr int kPanelLabelColumn = 35;
constexpr int kPanelFieldColumn = 50;
constexpr int kPanelFieldWidth = 22;  // columns 50..71; the text itself starts at 52
constexpr int kPanelTextColumn = 52;

constexpr std::array<int, 4> kOthersRows{26, 27, 28, 29};
constexpr int kOthersColumn = 19;
constexpr int kOthersWidth = 56;  // 4 rows of 56: only the first 224 characters ever show

// Pixels per hour, and minutes per pixel.
constexpr Real kHourScale = 24;
constexpr Real kMinuteDivisor = 2.5L;
// The scale is the double nearest to 6.4, widened: the plot must land where
// the chart's labels say, which were laid out with that value.
constexpr Real kSnrScale = static_cast<Real>(6.4);
constexpr Real kSnrOffset = 83;  // SNR 0 lies 83 pixels above the base line

}  // namespace

SpotPlotter::SpotPlotter(DisplaySurface& surface, ErrorState& errors, OthersList::Search search)
    : surface_(surface),
      errors_(errors),
      others_(search),
      rewriteAlways_(search == OthersList::Search::Plain),
      rowBlanks_(blankText(kOthersWidth)),
      panelBlanks_(blankText(kPanelFieldWidth)) {}

void SpotPlotter::beginPass() {
    others_.clear();
    shown_.valid = false;
}

void SpotPlotter::plotSpot(StepRunner& steps, const SpotRecord& record, const SetupData& setup) {
    steps.step(243, [&] {
        surface_.locate(kPanelRow, kPanelLabelColumn);
        surface_.writeText("Latest spot:", false);
    });
    steps.step(244, [&] {
        surface_.locate(kPanelRow, kPanelFieldColumn);
        surface_.writeText(panelBlanks_, false);
    });
    // Six separate writes: each one is fitted to the rest of the row on its own.
    steps.step(245, [&] {
        surface_.locate(kPanelRow, kPanelTextColumn);
        surface_.writeText(record.call, false);
        surface_.writeText(" ", false);
        surface_.writeText(record.time, false);
        surface_.writeText(" ", false);
        // The SNR's text joined with a blank, built on the stack.
        std::array<char, 8> snrText{};
        const std::size_t length = writeIntegerText(record.snr, snrText.data());
        snrText[length] = ' ';
        surface_.writeText(std::string_view(snrText.data(), length + 1), false);
        surface_.writeText("dB", false);
    });

    std::int32_t colour = 0;
    std::int32_t watched = 0;
    steps.step(246, [&] {
        colour = kTextColour;
        watched = 0;
    });
    // All six tests are made; a call listed twice takes the later colour.
    for (int k = 0; k < 6; ++k) {
        steps.step(247 + k, [&] {
            if (textEquals(record.call, setup.watchedCalls[k])) {
                colour = WatchColours::kColours[k];
                watched = 1;
            }
        });
    }

    // The time is not parsed: whatever stands in its first and last two
    // characters is the hour and the minutes (12:34 and 1234 alike).
    // Views into the record's time, which stays as it is until the next read.
    std::string_view hourText;
    std::string_view minuteText;
    steps.step(255, [&] {
        hourText = leftPart(record.time, 2);
        minuteText = rightPart(record.time, 2);
    });

    std::int32_t x = 0;
    std::int32_t y = 0;
    steps.step(257, [&] {
        const Real across = textToNumber(hourText, errors_) * kHourScale + textToNumber(minuteText, errors_) / kMinuteDivisor;
        x = static_cast<std::int32_t>(roundToInteger(across));
    });
    steps.step(259, [&] {
        const Real up = static_cast<Real>(record.snr) * kSnrScale + kSnrOffset;
        y = static_cast<std::int32_t>(roundToInteger(up));
    });

    bool isWatched = false;
    steps.step(260, [&] { isWatched = watched == 1; });
    const int screenX = kChartOriginX + x;
    const int screenY = kChartBaseY - y;

    if (isWatched) {
        steps.step(261, [&] { surface_.setPixel(screenX, screenY, colour); });
        steps.step(262, [&] { surface_.drawCircle(screenX, screenY, 3, colour); });
        steps.step(263, [&] { surface_.drawCircle(screenX, screenY, 2, colour); });
        steps.step(264, [&] { surface_.drawCircle(screenX, screenY, 1, colour); });
        return;
    }

    steps.step(266, [&] { surface_.setPixel(screenX, screenY, kTextColour); });
    // Searched anywhere in the list, so a call whose text already occurs
    // inside it (even as part of a longer entry) is not added again.
    // The same answer as findText(list, call) == 0, without searching the
    // whole list for every record (see OthersList).
    bool absent = false;
    steps.step(267, [&] { absent = !others_.contains(record.call); });
    if (absent) {
        // The list joined with the call and a blank, appended in place: the
        // list only ever grows, and copying it per new call would cost a
        // long log dearly.
        steps.step(268, [&] { others_.appendEntry(record.call); });
    }
    showOthersList(steps);
}

void SpotPlotter::showOthersList(StepRunner& steps) {
    // Rewritten for every record of another call, whether or not the list
    // grew. A part beyond the end of the list is empty and writes nothing.
    //
    // Once the list has passed 224 characters, or between two new calls,
    // the rows would be written with exactly what they show already. Then
    // only the cursor is put where the writes would leave it; the steps
    // still run, so Pause and a stop request act at the same statements.
    const std::string& list = others_.text();
    const bool same = !rewriteAlways_ && rowsShowList();
    for (int i = 0; i < 4; ++i) {
        const int row = kOthersRows[i];
        steps.step(270 + 2 * i, [&] {
            if (same) return;
            surface_.locate(row, kOthersColumn);
            surface_.writeText(rowBlanks_, false);
        });
        steps.step(271 + 2 * i, [&] {
            if (same) {
                if (i == 3) {
                    const std::size_t shownOnRow = shown_.length > 168 ? shown_.length - 168 : 0;
                    surface_.locate(row, kOthersColumn + static_cast<std::int32_t>(shownOnRow));
                }
                return;
            }
            surface_.locate(row, kOthersColumn);
            if (i == 0) {
                surface_.writeText(leftText(list, kOthersWidth), false);
            } else {
                surface_.writeText(midText(list, 1 + kOthersWidth * i, kOthersWidth), false);
            }
        });
    }

    if (same) return;
    // The writes above reach the rows only while the text view holds them,
    // and stay inside them only while the list shows glyphs alone (a clear,
    // line end or cursor move in it acts on the whole screen every time).
    shown_.length = std::min<std::size_t>(list.size(), 4 * kOthersWidth);
    shown_.valid = surface_.viewTop() <= kOthersRows.front() && surface_.viewBottom() >= kOthersRows.back() &&
                   DisplaySurface::drawsGlyphsOnly(std::string_view(list).substr(0, shown_.length));
    for (int i = 0; i < 4; ++i) shown_.rowVersions[static_cast<std::size_t>(i)] = surface_.rowVersion(kOthersRows[i]);
    shown_.foreground = surface_.foreground();
    shown_.viewTop = surface_.viewTop();
    shown_.viewBottom = surface_.viewBottom();
}

bool SpotPlotter::rowsShowList() const {
    if (!shown_.valid || shown_.length != std::min<std::size_t>(others_.text().size(), 4 * kOthersWidth)) return false;
    for (int i = 0; i < 4; ++i) {
        if (shown_.rowVersions[static_cast<std::size_t>(i)] != surface_.rowVersion(kOthersRows[i])) return false;
    }
    return shown_.foreground == surface_.foreground() && shown_.viewTop == surface_.viewTop() &&
           shown_.viewBottom == surface_.viewBottom();
}

}  // namespace kestrel
