#include "display/SpotPlotter.h"

#include <algorithm>
#include <bit>
#include <array>
#include <cstring>

#include "display/ChartFrame.h"
#include "text/TextConversions.h"

namespace kestrel {

namespace {

constexpr int kPanelRow = 22;
constexpr int kPanelLabelColumn = 35;
constexpr int kPanelFieldColumn = 50;
constexpr int kPanelFieldWidth = 22;  // columns 50..71; the text itself starts at 52
constexpr int kPanelTextColumn = 52;
constexpr std::string_view kPanelLabel = "Latest spot:";

constexpr std::array<int, 4> kOthersRows{26, 27, 28, 29};
constexpr int kOthersColumn = 19;
constexpr int kOthersWidth = 56;  // 4 rows of 56: only the first 224 characters ever show

// Pixels per hour, and minutes per pixel.
constexpr Real kHourScale = Real(24);
constexpr Real kMinuteDivisor = Real(2.5);   // exact from the double, on every processor
constexpr std::int32_t kSnrOffset = 83;  // SNR 0 lies 83 pixels above the base line

// One or two digits alone (the usual hour and minute texts): their value;
// -1 for any other text.
int oneOrTwoDigits(std::string_view text) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.size() == 1 && digit(text[0])) return text[0] - '0';
    if (text.size() == 2 && digit(text[0]) && digit(text[1])) return (text[0] - '0') * 10 + (text[1] - '0');
    return -1;
}

// Nearest integer of n / 5 for a whole n. Fifths are never halves, so there
// is no tie to break.
std::int32_t nearestFifth(std::int32_t n) { return n >= 0 ? (n + 2) / 5 : -((-n + 2) / 5); }

// The latest-spot field from column 50 as statements 244 and 245 leave it
// when the six parts of the text fit on the row together and draw glyphs
// alone: two blanks, the call, a blank, the time, a blank, the SNR's text
// (a blank or minus, then digits) and a blank, "dB", and blanks up to
// column 71.
constexpr std::size_t kFieldLead = kPanelTextColumn - kPanelFieldColumn;

// Characters of the field's text from column 50, the two blanks before it
// included, worked out before it is written (only a field that fits on the
// row is), without a branch per SNR digit.
std::size_t fieldTextLength(std::string_view call, std::string_view time, std::int16_t snr) {
    const int magnitude = snr < 0 ? -int{snr} : int{snr};
    const std::size_t snrLength = 2 + (magnitude >= 10) + (magnitude >= 100) + (magnitude >= 1000) + (magnitude >= 10000);
    return kFieldLead + call.size() + 1 + time.size() + 1 + snrLength + 3;
}

// Writes the field to `out` (room for 80); returns its length, 22 at least.
std::size_t composeField(std::string_view call, std::string_view time, std::int16_t snr, char* out) {
    char* const start = out;
    const auto copy = [&](std::string_view part) {
        for (const char c : part) *out++ = c;
    };
    copy("  ");
    copy(call);
    *out++ = ' ';
    copy(time);
    *out++ = ' ';
    out += writeIntegerText(snr, out);
    copy(" dB");
    while (out - start < kPanelFieldWidth) *out++ = ' ';
    return static_cast<std::size_t>(out - start);
}

// Both offsets of every spot a record of the usual shape can give, from
// the functions the plain path calls, once: the time of four digits HHMM
// (its value as a number, 0 to 9999) and every SNR.
const std::array<std::int16_t, 10000>& acrossByFourDigitTime() {
    static const std::array<std::int16_t, 10000> table = [] {
        std::array<std::int16_t, 10000> t{};
        ErrorState errors;  // digits raise nothing
        for (int v = 0; v < 10000; ++v) {
            const char text[4] = {char('0' + v / 1000), char('0' + v / 100 % 10), char('0' + v / 10 % 10), char('0' + v % 10)};
            const std::string_view time(text, 4);
            t[static_cast<std::size_t>(v)] = static_cast<std::int16_t>(spotAcross(leftPart(time, 2), rightPart(time, 2), errors));
        }
        return t;
    }();
    return table;
}

const std::array<std::int16_t, 65536>& upBySnr() {
    static const std::array<std::int16_t, 65536> table = [] {
        std::array<std::int16_t, 65536> t{};
        for (int v = -32768; v <= 32767; ++v) t[static_cast<std::uint16_t>(v)] = static_cast<std::int16_t>(spotUp(static_cast<std::int16_t>(v)));
        return t;
    }();
    return table;
}

// A call of 1 to 16 bytes as two words that two calls of the same length
// share exactly when their bytes are the same (the words may overlap).
struct CallKey {
    std::uint64_t head = 0, tail = 0;
};
// One of 4,096 bits for a call's key: a call whose bit is not among the
// watched calls' is none of them. So many that another call seldom shares
// one, as the branch on it is then as good as never taken wrongly.
std::uint32_t filterBit(const CallKey& key, std::size_t length) {
    return static_cast<std::uint32_t>(((key.head ^ (key.tail * 31) ^ length) * 0x9E3779B97F4A7C15ULL) >> 52);
}
CallKey keyOf(std::string_view call) {
    const auto* p = reinterpret_cast<const unsigned char*>(call.data());
    const std::size_t n = call.size();
    CallKey key;
    if (n >= 8) {
        std::memcpy(&key.head, p, 8);
        std::memcpy(&key.tail, p + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t a = 0, b = 0;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        key.head = a;
        key.tail = b;
    } else if (n > 0) {
        key.head = std::uint64_t{p[0]} | (std::uint64_t{p[n / 2]} << 8) | (std::uint64_t{p[n - 1]} << 16);
    }
    return key;
}

// A call of 1 to 8 bytes, with 8 bytes readable from its start, as one
// word of its bytes, the others zero: two calls are equal exactly when
// their words are, as no byte of a call is zero.
std::uint64_t wordOf(const std::uint8_t* call, std::size_t length) {
    std::uint64_t word = 0;
    std::memcpy(&word, call, sizeof word);
    const unsigned unused = 8 * (8 - static_cast<unsigned>(length));
    if constexpr (std::endian::native == std::endian::little) return word & (~std::uint64_t{0} >> unused);
    return word & (~std::uint64_t{0} << unused);
}
// One of 4,096 bits for such a word, as filterBit.
std::uint32_t wordFilterBit(std::uint64_t word) { return static_cast<std::uint32_t>((word * 0x9E3779B97F4A7C15ULL) >> 52); }

// Pixel rectangles of text: the latest-spot panel's row; on it the label's
// cells (35 to 46) and the field's first 22 (50 to 71), which the next
// panel written covers whole (the label is written again once anything
// drew on the row); rows 26 to 29 and their cells 19 to 74, which the list
// written covers whole.
struct PixelBox {
    int left, top, right, bottom;
    bool holds(const PixelBox& b) const { return b.left >= left && b.right <= right && b.top >= top && b.bottom <= bottom; }
    bool meetsRows(const PixelBox& b) const { return b.bottom >= top && b.top <= bottom; }
    bool meetsColumns(int from, int to) const { return right >= from && left <= to; }
};
constexpr int kCellW = DisplaySurface::kCellWidth;
constexpr int kCellH = DisplaySurface::kCellHeight;
constexpr PixelBox cellBox(int row, int firstColumn, int lastRow, int lastColumn) {
    return {(firstColumn - 1) * kCellW, (row - 1) * kCellH, lastColumn * kCellW - 1, lastRow * kCellH - 1};
}
constexpr PixelBox kPanelRowBox = cellBox(kPanelRow, 1, kPanelRow, 80);
constexpr PixelBox kLabelBox = cellBox(kPanelRow, kPanelLabelColumn, kPanelRow, kPanelLabelColumn + static_cast<int>(kPanelLabel.size()) - 1);
constexpr PixelBox kFieldBox = cellBox(kPanelRow, kPanelFieldColumn, kPanelRow, kPanelFieldColumn + kPanelFieldWidth - 1);
constexpr PixelBox kListRowsBox = cellBox(kOthersRows.front(), 1, kOthersRows.back(), 80);
constexpr PixelBox kListBox = cellBox(kOthersRows.front(), kOthersColumn, kOthersRows.back(), kOthersColumn + kOthersWidth - 1);

// Whether the pixel rows top..bottom lie clear of text rows 22 and 26 to
// 29. Without a branch per test: which side of them a spot lies on is as
// random as its SNR.
bool clearOfTextRows(int top, int bottom) {
    const bool panel = (bottom >= kPanelRowBox.top) & (top <= kPanelRowBox.bottom);
    const bool list = (bottom >= kListRowsBox.top) & (top <= kListRowsBox.bottom);
    return !(panel | list);
}

}  // namespace

// Both offsets are worked out in whole numbers where that gives the same
// result as the extended-precision formula, which a spot's x87 arithmetic
// (a division among it) would otherwise cost for every record. The exact
// results are whole numbers plus a multiple of a fifth, at least a tenth
// away from any half, while the formula's rounding errors stay below 1e-10
// (the double nearest 6.4 included), so both round to the same integer.
std::int32_t spotAcross(std::string_view hourText, std::string_view minuteText, ErrorState& errors) {
    const int hour = oneOrTwoDigits(hourText);
    const int minute = oneOrTwoDigits(minuteText);
    if (hour >= 0 && minute >= 0) return hour * 24 + nearestFifth(2 * minute);
    const Real across = textToNumber(hourText, errors) * kHourScale + textToNumber(minuteText, errors) / kMinuteDivisor;
    return static_cast<std::int32_t>(roundToInteger(across));
}

// The formula's scale is the double nearest to 6.4, widened (the chart's
// labels were laid out with that value); for these products it rounds the
// same as 6.4 itself, i.e. 32 / 5.
std::int32_t spotUp(std::int16_t snr) { return nearestFifth(32 * std::int32_t{snr}) + kSnrOffset; }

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

void SpotPlotter::restoreState(std::string_view list) {
    others_.assign(list);
    forgetWhatIsShown();
}

void SpotPlotter::forgetWhatIsShown() {
    shown_ = ShownList{};
    label_ = ShownLabel{};
}

void SpotPlotter::plotSpot(StepRunner& steps, const SpotRecord& record, const SetupData& setup) {
    showPanel(steps, record.call, record.time, record.snr);  // 243 to 245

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
    steps.step(257, [&] { x = spotAcross(hourText, minuteText, errors_); });
    steps.step(259, [&] { y = spotUp(record.snr); });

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
    // Once the list is long enough to fill rows 26 to 29, a call added to
    // it would never show, nor change what a later call finds among the
    // characters shown: the search, and the list, stop there.
    bool absent = false;
    steps.step(267, [&] { absent = !listComplete() && !others_.contains(record.call); });
    if (absent) {
        // The list joined with the call and a blank, appended in place: the
        // list only ever grows, and copying it per new call would cost a
        // long log dearly.
        steps.step(268, [&] { others_.appendEntry(record.call); });
    }
    showOthersList(steps);
}

void SpotPlotter::showPanel(StepRunner& steps, std::string_view call, std::string_view time, std::int16_t snr) {
    // The label is rewritten for every record, though it changes only when
    // something else draws on row 22. While the row's version says nothing
    // has since it was last written, its cells hold the label in the same
    // colours, so the write would change nothing: only the cursor is put
    // where it would leave it, through the same row check.
    std::uint32_t labelVersion = 0;
    bool labelWritten = false;
    const std::int32_t labelForeground = surface_.foreground();
    steps.step(243, [&] {
        if (!rewriteAlways_ && label_.shown && label_.rowVersion == surface_.rowVersion(kPanelRow) &&
            label_.foreground == labelForeground) {
            surface_.locate(kPanelRow, kPanelLabelColumn + static_cast<std::int32_t>(kPanelLabel.size()));
        } else {
            surface_.locate(kPanelRow, kPanelLabelColumn);
            surface_.writeText(kPanelLabel, false);
        }
        labelWritten = !errors_.isPending();
        labelVersion = surface_.rowVersion(kPanelRow);
    });

    // Statement 244 writes the field's blanks only for 245 to write over
    // them. When no event check is due at the end of 244, nothing can look
    // at the row before 245 ends, so the blanks and the text over them make
    // one text, when it fits on the row. The next record's field covers it,
    // so the surface is asked to put it off (writeTextLater) until something
    // could see it; it declines a text that is not a run of glyphs, which is
    // then written part by part below. A flag set after the test at 244 is
    // checked at the end of 245, as it would be had it been set just after
    // 244's check.
    surface_.locate(kPanelRow, kPanelFieldColumn);
    const std::size_t textLength = fieldTextLength(call, time, snr);
    if (!rewriteAlways_ && !steps.checkDue() && kPanelFieldColumn - 1 + textLength <= DisplaySurface::kColumns) {
        std::array<char, DisplaySurface::kColumns> line;
        const std::string_view field(line.data(), composeField(call, time, snr, line.data()));
        // The field lies right of the label: the label stays shown if
        // nothing drew on the row since it was written.
        const bool labelKept = labelWritten && surface_.rowVersion(kPanelRow) == labelVersion;
        if (surface_.writeTextLater(field)) {  // the writes of 244 and 245
            // Blanks after the text are 244's: 245 leaves the cursor after
            // the text (which then ends before column 72).
            if (textLength < field.size()) {
                surface_.locate(kPanelRow, kPanelFieldColumn + static_cast<std::int32_t>(textLength));
            }
            steps.checkpoint(245);
            label_ = {labelKept, surface_.rowVersion(kPanelRow), labelForeground};
            return;
        }
    }

    // Any text may wrap or move the cursor onto the label or the field.
    label_.shown = false;
    steps.step(244, [&] { surface_.writeText(panelBlanks_, false); });
    // Six separate writes: each one is fitted to the rest of the row on its own.
    steps.step(245, [&] {
        surface_.locate(kPanelRow, kPanelTextColumn);
        surface_.writeText(call, false);
        surface_.writeText(" ", false);
        surface_.writeText(time, false);
        surface_.writeText(" ", false);
        // The SNR's text joined with a blank, built on the stack.
        std::array<char, 8> snrText{};
        const std::size_t length = writeIntegerText(snr, snrText.data());
        snrText[length] = ' ';
        surface_.writeText(std::string_view(snrText.data(), length + 1), false);
        surface_.writeText("dB", false);
    });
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
    if (!rewriteAlways_ && rowsShowList()) {
        for (int i = 0; i < 4; ++i) {
            steps.checkpoint(270 + 2 * i);
            if (i == 3) locateAfterList();
            steps.checkpoint(271 + 2 * i);
        }
        return;
    }
    for (int i = 0; i < 4; ++i) {
        const int row = kOthersRows[i];
        steps.step(270 + 2 * i, [&] {
            surface_.locate(row, kOthersColumn);
            surface_.writeText(rowBlanks_, false);
        });
        steps.step(271 + 2 * i, [&] {
            surface_.locate(row, kOthersColumn);
            if (i == 0) {
                surface_.writeText(leftText(list, kOthersWidth), false);
            } else {
                surface_.writeText(midText(list, 1 + kOthersWidth * i, kOthersWidth), false);
            }
        });
    }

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

namespace kestrel {

void SpotPlotter::locateAfterList() {
    const std::size_t shownOnRow = shown_.length > 168 ? shown_.length - 168 : 0;
    surface_.locate(kOthersRows[3], kOthersColumn + static_cast<std::int32_t>(shownOnRow));
}

bool SpotPlotter::listComplete() const {
    return !rewriteAlways_ && others_.text().size() >= std::size_t{4} * kOthersWidth;
}

// ---------------------------------------------------------------- a run of records of the usual shape
//
// What the run may put off, and why nothing can tell: while no event check
// is due, the field of one record is covered by the next record's whenever
// that one is at least as long (every field starts at column 50), and
// nothing reads row 22 in between unless a spot lands on it; the cursor
// that rows 26 to 29 shown unchanged leave is moved again by the next
// record's panel. Everything else is drawn as plotSpot draws it, in the
// same order relative to the field owed: a spot on row 22, a list that
// grows or rows 26 to 29 written again first write the field owed.

SpotPlotter::QuickRun::QuickRun(SpotPlotter& plotter, StepRunner& quiet, const SetupData& setup)
    : plotter_(plotter),
      quiet_(quiet),
      batch_(plotter.surface_),
      across_(acrossByFourDigitTime().data()),
      up_(upBySnr().data()) {
    for (std::size_t k = 0; k < setup.watchedCalls.size(); ++k) {
        const std::string& call = setup.watchedCalls[k];
        // Only a call of 1 to 16 bytes above the comma can equal a call of
        // the run; the order is kept, as a later match wins.
        const bool possible = !call.empty() && call.size() <= kLongestUsualCall &&
                              std::all_of(call.begin(), call.end(), [](char c) { return static_cast<std::uint8_t>(c) > ','; });
        if (!possible) continue;
        const CallKey key = keyOf(call);
        std::uint64_t word = 0;
        if (call.size() <= 8) {
            std::array<std::uint8_t, 8> bytes{};
            std::memcpy(bytes.data(), call.data(), call.size());
            word = wordOf(bytes.data(), call.size());
            const std::uint32_t wordBit = wordFilterBit(word);
            wordFilter_[wordBit / 64] |= std::uint64_t{1} << (wordBit % 64);
        }
        watched_[watchedCount_++] = Watched{key.head, key.tail, call.size(), word, WatchColours::kColours[k]};
        const std::uint32_t bit = filterBit(key, call.size());
        watchedFilter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
}

[[gnu::always_inline]] inline bool SpotPlotter::QuickRun::plot(std::string_view call, std::string_view time, std::int32_t fourDigitTime,
                                        std::int16_t snr) {
    SpotPlotter& p = plotter_;
    // The SNR's text of a run takes at most 5 characters, so a call and time
    // of 10 together leave the field at its 22 (the usual case, without
    // working out the SNR's length).
    const bool shortField = call.size() + time.size() <= 10;
    const std::size_t textLength = shortField ? kPanelFieldWidth : fieldTextLength(call, time, snr);
    if (kPanelFieldColumn - 1 + textLength > static_cast<std::size_t>(DisplaySurface::kColumns)) return false;

    // 246 to 252.
    std::int32_t colour = kTextColour;
    const bool watched = watchColour(call, colour);
    // 255 to 259: the same offsets as plotSpot's.
    const std::int32_t x = fourDigitTime >= 0 ? across_[static_cast<std::size_t>(fourDigitTime)]
                                              : spotAcross(leftPart(time, 2), rightPart(time, 2), p.errors_);
    const std::int32_t y = up_[static_cast<std::uint16_t>(snr)];
    const int screenX = kChartOriginX + x;
    const int screenY = kChartBaseY - y;
    const bool grows = !watched && !p.listComplete() && !p.others_.contains(call);

    // 243 to 245, put off: this field covers the ones owed unless it is
    // shorter; the label and the field cover a spot owed over them.
    const std::size_t fieldLength = std::max<std::size_t>(textLength, kPanelFieldWidth);  // blanks up to column 71
    if (fieldOwed_ && fieldLength < longestOwed_) settle();
    panelSpot_.owed = false;
    fieldOwed_ = true;
    call_ = call;
    time_ = time;
    snr_ = snr;
    longestOwed_ = std::max(longestOwed_, fieldLength);
    listCursorOwed_ = false;

    // 260 to 266. A spot on the panel's row or on the list's rows is drawn
    // in order with the text owed there: owed itself when the next text
    // written there covers it whole, drawn at once when it lies clear of
    // that text, else after the text owed is written.
    const int reach = watched ? DisplaySurface::kDotRadius : 0;
    if (!watched && !kPanelRowBox.meetsRows(PixelBox{0, screenY, 0, screenY}) &&
        !kListRowsBox.meetsRows(PixelBox{0, screenY, 0, screenY})) {
        // The usual case: another call's pixel away from the text owed.
        batch_.setPixel(screenX, screenY, kTextColour);
        return plotListOf(call, grows);
    }
    const PixelBox spot{screenX - reach, screenY - reach, screenX + reach, screenY + reach};
    const OwedSpot drawing{true, watched, screenX, screenY, colour};
    bool drawNow = true;
    if (kListRowsBox.meetsRows(spot) && listSpot_.owed) settle();
    if (kPanelRowBox.meetsRows(spot)) {
        const int fieldRight = (kPanelFieldColumn - 1 + static_cast<int>(longestOwed_)) * kCellW - 1;
        if (kLabelBox.holds(spot) || kFieldBox.holds(spot)) {
            panelSpot_ = drawing;
            drawNow = false;
        } else if (spot.meetsColumns(kLabelBox.left, kLabelBox.right) || spot.meetsColumns(kFieldBox.left, fieldRight)) {
            settle();
        }
    } else if (kListBox.holds(spot)) {
        // Another call's spot there goes under its own list, written next.
        if (watched) listSpot_ = drawing;
        drawNow = false;
    }
    if (drawNow && !watched && !kListRowsBox.meetsRows(spot)) {
        batch_.setPixel(screenX, screenY, kTextColour);  // draw(drawing), the usual case
    } else if (drawNow) {
        draw(drawing);
    }
    if (watched) return true;
    return plotListOf(call, grows);
}

[[gnu::always_inline]] inline bool SpotPlotter::QuickRun::watchColour(std::string_view call, std::int32_t& colour) const {
    // The last match wins.
    bool watched = false;
    const CallKey key = keyOf(call);
    const std::uint32_t bit = filterBit(key, call.size());
    if (((watchedFilter_[bit / 64] >> (bit % 64)) & 1) != 0) {  // most calls are no watched call's
        for (std::size_t k = 0; k < watchedCount_; ++k) {
            const Watched& w = watched_[k];
            if (w.length == call.size() && w.head == key.head && w.tail == key.tail) {
                colour = w.colour;
                watched = true;
            }
        }
    }
    return watched;
}

[[gnu::always_inline]] inline bool SpotPlotter::QuickRun::watchColourShort(const std::uint8_t* call, std::size_t length,
                                                                           std::int32_t& colour) const {
    const std::uint64_t word = wordOf(call, length);
    const std::uint32_t bit = wordFilterBit(word);
    if (((wordFilter_[bit / 64] >> (bit % 64)) & 1) == 0) return false;
    bool watched = false;
    for (std::size_t k = 0; k < watchedCount_; ++k) {
        if (watched_[k].word == word) {  // zero, never a call's word, for a longer watched call
            colour = watched_[k].colour;
            watched = true;
        }
    }
    return watched;
}

inline bool SpotPlotter::QuickRun::plotListOf(std::string_view call, bool grows) {
    // 267 to 277.
    if (!grows && rowsShowList()) {
        listSpot_.owed = false;  // the list written here would cover it
        listCursorOwed_ = true;
        return true;
    }
    settle();
    batch_.release();
    if (grows) plotter_.others_.appendEntry(call);
    plotter_.showOthersList(quiet_);
    listShownKnown_ = false;
    batch_.hold();
    return true;
}

// The steady state of a long run: the list no longer grows and rows 26 to
// 29 show it, no field longer than the usual one is owed, no error is
// pending and no text is put off outside row 22. Then a record of the
// commonest shape with a call of at most 6 bytes does what plot() does,
// and nothing it does ends the steady state, unless its spot is one that
// plot() settles the run for or that makes rows 26 to 29 be written again;
// plotSteady leaves those to plot(). What the records owe (the last one's
// field, the cursor, a spot under the next text) is written to the run
// once, after the last record taken.
bool SpotPlotter::QuickRun::steady() {
    return longestOwed_ <= kPanelFieldWidth && plotter_.listComplete() && rowsShowList() && !batch_.errorPending() &&
           !batch_.putOffMeets(0, kPanelRowBox.top - 1) && !batch_.putOffMeets(kPanelRowBox.bottom + 1, DisplaySurface::kHeight - 1);
}

template <bool Observed>
const std::uint8_t* SpotPlotter::QuickRun::plotSteady(const std::uint8_t* p, const std::uint8_t* end, const std::uint8_t* stop,
                                                     void (*each)(void*, const UsualRecord&), void* context,
                                                     const std::uint8_t*& lastStart) {
    const ErrorState& errors = plotter_.errors_;
    DisplaySurface::PixelBatch::Direct direct(batch_);
    const std::uint8_t* last = nullptr;
    bool lastWatched = false;
    OwedSpot panelSpot = panelSpot_;
    OwedSpot listSpot = listSpot_;
    // Every field of the run is the usual one, so the field's cells end at
    // column 71 from the first record on.
    constexpr int kFieldRight = (kPanelFieldColumn - 1 + kPanelFieldWidth) * kCellW - 1;
    // A record that starts 64 bytes or more before `end` has the bytes
    // takeCommonRecord reads; the last few of the block are plot()'s.
    const std::uint8_t* const until = end - p >= 64 ? std::min(stop, end - 63) : p;
    // Every test that leaves a record to plot() comes before anything is
    // changed for it.
    while (p < until && !errors.eventFlagSet()) {
        CommonRecord record;
        if (!takeCommonRecord64(p, record, snrTexts_) || record.callLength > 6) break;
        const int screenX = kChartOriginX + across_[static_cast<std::size_t>(record.fourDigitTime)];
        const int screenY = kChartBaseY - up_[static_cast<std::uint16_t>(record.snr)];
        std::int32_t colour = kTextColour;
        const bool watched = watchColourShort(p, record.callLength, colour);
        const int reach = watched ? DisplaySurface::kDotRadius : 0;
        const OwedSpot drawing{true, watched, screenX, screenY, colour};
        // The spot drawn now; a single pixel straight into the planes where
        // no text put off can lie under it.
        const auto drawNow = [&](bool straight) {
            if (watched) {
                batch_.dot(screenX, screenY, colour);
            } else if (straight) {
                direct.setPixel(screenX, screenY, kTextColour);
            } else {
                batch_.setPixel(screenX, screenY, kTextColour);
            }
        };
        if (clearOfTextRows(screenY - reach, screenY + reach)) {  // the usual case
            drawNow(true);
            panelSpot.owed = false;
        } else {
            const PixelBox spot{screenX - reach, screenY - reach, screenX + reach, screenY + reach};
            if (kPanelRowBox.meetsRows(spot)) {
                if (kLabelBox.holds(spot) || kFieldBox.holds(spot)) {
                    panelSpot = drawing;  // the next field and label cover it
                } else if (spot.meetsColumns(kLabelBox.left, kLabelBox.right) || spot.meetsColumns(kFieldBox.left, kFieldRight)) {
                    break;  // drawn after the field owed: plot() settles first
                } else {
                    // Clear of the label and the field: drawn now, over
                    // the text put off there if it reaches the spot.
                    panelSpot.owed = false;
                    drawNow(false);
                }
            } else {
                // On rows 26 to 29, while no other spot is owed there: one
                // that the list written next covers, or one beside the list.
                if (listSpot.owed) break;
                if (kListBox.holds(spot)) {
                    if (watched) listSpot = drawing;
                } else if (besideShownList(spot.left, spot.top, spot.right, spot.bottom)) {
                    drawNow(true);
                    keepListShown();
                } else {
                    break;
                }
                panelSpot.owed = false;
            }
        }
        if (!watched) listSpot.owed = false;  // the list written here would cover it
        if constexpr (Observed) {
            UsualRecord usual;
            takeUsualRecord(p, end, usual);  // the same record, with all its items
            each(context, usual);
        }
        last = p;
        lastWatched = watched;
        p += record.length;
    }
    if (last != nullptr) {
        // What plot() leaves after the last record.
        CommonRecord record;
        takeCommonRecord(last, end, record);  // taken once already: the same again
        const auto* text = reinterpret_cast<const char*>(last);
        panelSpot_ = panelSpot;
        listSpot_ = listSpot;
        listCursorOwed_ = !lastWatched;
        fieldOwed_ = true;
        call_ = std::string_view(text, record.callLength);
        time_ = std::string_view(text + record.timeOffset, 4);
        snr_ = record.snr;
        longestOwed_ = kPanelFieldWidth;
        lastStart = last;
    }
    return p;
}

std::size_t SpotPlotter::QuickRun::plotRecords(const std::uint8_t* first, const std::uint8_t* end, std::size_t stopAt,
                                               void (*each)(void*, const UsualRecord&), void* context, UsualRecord& last) {
    const std::uint8_t* p = first;
    const std::uint8_t* lastStart = nullptr;
    // A record never ends at `end` (the byte after it is there).
    const std::uint8_t* const stop = first + std::min<std::size_t>(stopAt, static_cast<std::size_t>(end - first));
    const ErrorState& errors = plotter_.errors_;
    while (!errors.eventFlagSet()) {
        if (steady()) {
            p = each != nullptr ? plotSteady<true>(p, end, stop, each, context, lastStart)
                                : plotSteady<false>(p, end, stop, nullptr, nullptr, lastStart);
            if (p >= stop || errors.eventFlagSet()) break;
        }
        // One record of any usual shape.
        UsualRecord usual;
        if (!takeUsualRecord(p, end, usual) || !plot(usual.call, usual.time, usual.fourDigitTime, usual.snr)) break;
        if (each != nullptr) each(context, usual);
        lastStart = p;
        p += usual.length;
        if (p >= stop) break;
    }
    if (lastStart != nullptr) takeUsualRecord(lastStart, end, last);  // taken once already: the same again
    return static_cast<std::size_t>(p - first);
}

void SpotPlotter::QuickRun::draw(const OwedSpot& spot) {
    const int reach = spot.dot ? DisplaySurface::kDotRadius : 0;
    const PixelBox box{spot.x - reach, spot.y - reach, spot.x + reach, spot.y + reach};
    const bool besideList = besideShownList(box.left, box.top, box.right, box.bottom);
    if (kListRowsBox.meetsRows(box)) listShownKnown_ = false;
    if (spot.dot) {
        batch_.dot(spot.x, spot.y, spot.colour);
    } else {
        batch_.setPixel(spot.x, spot.y, spot.colour);
    }
    if (besideList) keepListShown();
}

// A spot on rows 26 to 29 left or right of the list's cells (columns 19 to
// 74, which the list and its blanks are written in) leaves the rows
// showing the list: only their versions change.
bool SpotPlotter::QuickRun::besideShownList(int left, int top, int right, int bottom) {
    const PixelBox spot{left, top, right, bottom};
    return kListRowsBox.meetsRows(spot) && !spot.meetsColumns(kListBox.left, kListBox.right) && rowsShowList();
}

void SpotPlotter::QuickRun::keepListShown() {
    for (int i = 0; i < 4; ++i) {
        plotter_.shown_.rowVersions[static_cast<std::size_t>(i)] = plotter_.surface_.rowVersion(kOthersRows[i]);
    }
    listShownKnown_ = true;
    listShown_ = true;
}

void SpotPlotter::QuickRun::settle() {
    if (!fieldOwed_ && !listCursorOwed_ && !panelSpot_.owed && !listSpot_.owed) return;
    batch_.release();
    if (fieldOwed_) plotter_.showPanel(quiet_, call_, time_, snr_);
    if (listCursorOwed_) plotter_.locateAfterList();
    batch_.hold();
    if (panelSpot_.owed) draw(panelSpot_);
    if (listSpot_.owed) draw(listSpot_);
    fieldOwed_ = false;
    listCursorOwed_ = false;
    panelSpot_.owed = false;
    listSpot_.owed = false;
    longestOwed_ = 0;
}

}  // namespace kestrel
