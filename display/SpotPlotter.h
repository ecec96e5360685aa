// SpotPlotter: turns each record of the spot log into what the user sees.
//
// Once per refresh pass beginPass empties the others list; then plotSpot
// runs for every record straight after it is read, in file order. For each
// record it rewrites the latest-spot panel on text row 22, classifies the
// call against the six watched calls (the last match wins), maps time and
// SNR to a pixel of the chart, and draws a dot in the watch colour or, for
// any other call, one pixel in colour 15, adds the call to the others list
// when its text does not yet occur in it, and shows the list's first 224
// characters on rows 26 to 29.
//
// Coordinates are computed in extended precision (Real) and rounded
// halves to even; points off the surface are simply not drawn. No step can
// raise an error for any record. Each step runs through the StepRunner with
// its statement number, so Pause and a stop request take effect inside a
// long pass:
//   243 panel label          244 panel blank field     245 panel text
//   246 colour 15, not watched                          247..252 tests 1..6
//   255 hour and minute text 257 x                      259 y
//   260 branch choice        261 centre pixel           262..264 circles 3, 2, 1
//   266 pixel of another call                           267 search in the list
//   268 list extended        270/272/274/276 blanks on rows 26..29
//   271/273/275/277 list part on rows 26..29
//
// A long pass rewrites the panel for every record, though only the last
// one stays. While no event check is due, the field's blanks and its text
// make one text, which the surface may put off until something could see
// it (DisplaySurface::writeTextLater), and the label is not rewritten while
// row 22 shows it unchanged. The pictures at every event check and after
// the pass are those of writing everything statement by statement; only
// the presentation's snapshots taken during a pass may show the field some
// records behind the spots drawn (in a run of records of the usual shape,
// QuickRun, up to a block of the log behind, and without a spot that the
// next field or list written covers), until the next event check or the
// end of the pass.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "display/DisplaySurface.h"
#include "display/OthersList.h"
#include "input/SetupFile.h"
#include "input/SpotLog.h"
#include "input/UsualRecord.h"

namespace kestrel {

// How far right of the chart's origin a spot lies (statement 257): the
// hour text times 24 plus the minute text divided by 2.5, rounded halves to
// even. May raise 6 through textToNumber.
std::int32_t spotAcross(std::string_view hourText, std::string_view minuteText, ErrorState& errors);
// How far above the chart's base line a spot lies (statement 259): the SNR
// times 6.4 plus 83, rounded halves to even.
std::int32_t spotUp(std::int16_t snr);

class SpotPlotter {
public:
    // OthersList::Search::Plain searches the list plainly for every record
    // and rewrites rows 26 to 29 every time, for tests that compare.
    SpotPlotter(DisplaySurface& surface, ErrorState& errors,
                OthersList::Search search = OthersList::Search::Indexed);

    // Empties the others list; draws nothing. Statement 238 is the caller's.
    void beginPass();

    // Statements 243..277 for one record.
    void plotSpot(StepRunner& steps, const SpotRecord& record, const SetupData& setup);

    // For a refresh pass that resumes where an earlier one stood. The others
    // list is the plotter's one state that decides what it draws; the rest
    // only spares writes the surface already shows.
    void saveState(std::string& list) const { list = others_.text(); }
    void restoreState(std::string_view list);
    // Forgets what the surface is known to show, so that the next record
    // writes the panel's label and the list whole.
    void forgetWhatIsShown();

    // Each entry is a call and one blank, in order of first appearance.
    // Only the first 224 characters ever show, and only they decide what a
    // later record shows: once the list is that long it stops growing
    // (with OthersList::Search::Plain it keeps every entry). So it is the
    // whole list of the plain search, or its entries up to and including
    // the one that took it to 224 characters or more.
    const std::string& othersList() const { return others_.text(); }

    // A run of records of the usual shape plotted in one go (see
    // app/UsualRecords.h): plot() draws each record's pixels at once and
    // keeps only the latest-spot field and the text cursor owed, which
    // settle() writes exactly as plotSpot would have left them. While a run
    // is open nothing else may draw. Not with OthersList::Search::Plain.
    class QuickRun {
    public:
        // `quiet`: a runner whose checks never run (the run stops at a
        // record's end when an event check falls due).
        QuickRun(SpotPlotter& plotter, StepRunner& quiet, const SetupData& setup);
        ~QuickRun() { settle(); }
        QuickRun(const QuickRun&) = delete;
        QuickRun& operator=(const QuickRun&) = delete;

        // plotSpot for a record whose call holds only bytes above the comma
        // (1 to 16 of them), as does its time. False, with nothing done,
        // for a record that plotSpot must plot itself.
        bool plot(std::string_view call, std::string_view time, std::int32_t fourDigitTime, std::int16_t snr);
        // Takes records of the usual shape from [first, end) and plots
        // each (takeUsualRecord, then plot) until one is not taken, the
        // event flag is set, or a record ends at or past `stopAt` bytes
        // from first. `each` (may be null) sees every record taken, after
        // its plot. Returns the bytes taken; `last` is the last record.
        std::size_t plotRecords(const std::uint8_t* first, const std::uint8_t* end, std::size_t stopAt,
                                void (*each)(void*, const UsualRecord&), void* context, UsualRecord& last);
        // Writes what is owed; the run may go on afterwards.
        void settle();

    private:
        SpotPlotter& plotter_;
        StepRunner& quiet_;
        DisplaySurface::PixelBatch batch_;
        // The offsets by time of four digits and by SNR, worked out once.
        const std::int16_t* across_;
        const std::int16_t* up_;
        // The six watched calls, compared eight bytes at a time.
        struct Watched {
            std::uint64_t head = 0, tail = 0;
            std::size_t length = 0;
            std::uint64_t word = 0;  // a call of up to 8 bytes as one word; 0 for a longer one
            std::int32_t colour = 0;
        };
        std::array<Watched, 6> watched_{};
        std::size_t watchedCount_ = 0;
        std::array<std::uint64_t, 64> watchedFilter_{};
        std::array<std::uint64_t, 64> wordFilter_{};  // the same for the words
        SnrTexts snrTexts_;
        // The field of the latest record, not yet written: it covers every
        // field put off before it since the last one written.
        bool fieldOwed_ = false;
        std::string_view call_, time_;
        std::int16_t snr_ = 0;
        std::size_t longestOwed_ = 0;
        // The cursor as rows 26 to 29 shown unchanged leave it, after the field.
        bool listCursorOwed_ = false;
        // A spot not drawn yet, as the next panel (over the label and the
        // field) or the next list written (over rows 26 to 29) would cover
        // it whole: drawn only when the run settles first.
        struct OwedSpot {
            bool owed = false;
            bool dot = false;
            int x = 0, y = 0;
            std::int32_t colour = 0;
        };
        OwedSpot panelSpot_;
        OwedSpot listSpot_;
        void draw(const OwedSpot& spot);
        // Whether a spot in the pixels left..right, top..bottom lies on rows
        // 26 to 29 beside the list's cells while they show the list; and
        // the rows then taken as still showing it, once the spot is drawn.
        bool besideShownList(int left, int top, int right, int bottom);
        void keepListShown();
        // The colour of a watched call (true), or false with `colour` as it was.
        bool watchColour(std::string_view call, std::int32_t& colour) const;
        // The same for a call of 1 to 8 bytes with 8 bytes readable from its start.
        bool watchColourShort(const std::uint8_t* call, std::size_t length, std::int32_t& colour) const;
        // Whether the run stands where plotSteady may take records, and
        // plotSteady itself: records from p until one it does not take, the
        // event flag is set or a record ends at or past `stop`; returns
        // where it stopped, `lastStart` the last record's start if it took one.
        bool steady();
        template <bool Observed>
        const std::uint8_t* plotSteady(const std::uint8_t* p, const std::uint8_t* end, const std::uint8_t* stop,
                                       void (*each)(void*, const UsualRecord&), void* context,
                                       const std::uint8_t*& lastStart);
        // Statements 267 to 277 for another call; true.
        bool plotListOf(std::string_view call, bool grows);
        // rowsShowList(), kept while nothing can change it: drawing on rows
        // 26 to 29, the list written or grown.
        bool listShownKnown_ = false;
        bool listShown_ = false;
        bool rowsShowList() {
            if (!listShownKnown_) listShown_ = plotter_.rowsShowList();
            listShownKnown_ = true;
            return listShown_;
        }
    };

private:
    // What rows 26 to 29 showed after they were last written, so that an
    // unchanged list over untouched rows is not written again.
    struct ShownList {
        bool valid = false;
        std::size_t length = 0;  // characters of the list shown, at most 224
        std::array<std::uint32_t, 4> rowVersions{};
        std::int32_t foreground = 0;
        std::int32_t viewTop = 0;
        std::int32_t viewBottom = 0;
    };

    // What statement 243 last left on row 22: the label, shown while the
    // row's version is still the one after the panel's last write.
    struct ShownLabel {
        bool shown = false;
        std::uint32_t rowVersion = 0;
        std::int32_t foreground = 0;
    };

    void showPanel(StepRunner& steps, std::string_view call, std::string_view time, std::int16_t snr);
    void showOthersList(StepRunner& steps);
    bool rowsShowList() const;
    // Where rows 26 to 29 shown unchanged leave the cursor.
    void locateAfterList();
    // The list no longer changes what anything shows (see othersList).
    bool listComplete() const;

    DisplaySurface& surface_;
    ErrorState& errors_;
    OthersList others_;
    const bool rewriteAlways_;
    ShownList shown_;
    ShownLabel label_;
    const std::string rowBlanks_;
    const std::string panelBlanks_;
};

}  // namespace kestrel
