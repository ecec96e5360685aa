// The spot offsets worked out in whole numbers must equal the
// extended-precision formulas they stand for, for every input they take.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/ErrorState.h"
#include "display/SpotPlotter.h"
#include "text/TextConversions.h"

namespace kestrel {
namespace {

std::int64_t acrossByFormula(const std::string& hour, const std::string& minute, ErrorState& errors) {
    return roundToInteger(textToNumber(hour, errors) * Real(24) + textToNumber(minute, errors) / Real(2.5));
}

TEST(SpotOffsetTest, AcrossEqualsTheFormulaForEveryHourAndMinuteOfDigits) {
    std::vector<std::string> texts;
    for (int n = 0; n < 10; ++n) texts.push_back(std::to_string(n));
    for (int n = 0; n < 100; ++n) texts.push_back((n < 10 ? "0" : "") + std::to_string(n));
    for (const std::string& hour : texts) {
        for (const std::string& minute : texts) {
            ErrorState mine, formula;
            ASSERT_EQ(spotAcross(hour, minute, mine), acrossByFormula(hour, minute, formula))
                << "hour " << hour << " minute " << minute;
        }
    }
}

TEST(SpotOffsetTest, AcrossOfOtherTextsFollowsTheFormulaAndItsErrors) {
    // Texts the whole-number shortcut must leave to the formula.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"1:", "5"},        // a separator in the hour
        {"", ""},           // no time at all
        {"9.", "5"},        // a point
        {"-1", "30"},       // a sign
        {" 7", "07"},       // a blank, skipped by the conversion
        {"&H", "10"},       // nothing after the prefix
        {"123", "45"},      // longer than two
        {"ab", "cd"},       // letters
        {"&HFFFFFFFFFFFFFFFFF", "0"},  // overflow: error 6
    };
    for (const auto& [hour, minute] : cases) {
        SCOPED_TRACE("hour '" + hour + "' minute '" + minute + "'");
        ErrorState mine, formula;
        EXPECT_EQ(spotAcross(hour, minute, mine), acrossByFormula(hour, minute, formula));
        EXPECT_EQ(mine.pendingError(), formula.pendingError());
    }
}

TEST(SpotOffsetTest, UpEqualsTheFormulaForEverySnr) {
    for (std::int32_t snr = -32768; snr <= 32767; ++snr) {
        const Real up = Real(snr) * Real(6.4) + Real(83);
        ASSERT_EQ(spotUp(static_cast<std::int16_t>(snr)), roundToInteger(up)) << "snr " << snr;
    }
}

}  // namespace
}  // namespace kestrel
