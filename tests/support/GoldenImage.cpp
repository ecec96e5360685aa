/*
 * Turns a picture comparison into a test result whose message explains the outcome. matchesGolden
 * first asks updating(), and in that mode returns before any comparison. A missing reference is
 * seeded from the picture, while an existing one is decoded and compared by size, then by bytes.
 * Read, size and pixel failures share one message stream and one ending, which saves the picture
 * under actualPath.
 */
#include "tests/support/GoldenImage.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;

// NAME.png -> NAME-actual.png, beside it.
fs::path actualPath(const fs::path& reference) {
    // stem() drops only the last extension, so "a.b.png" gives "a.b-actual.png".
    return reference.parent_path() / (reference.stem().string() + "-actual.png");
}

// The environment is read on each call, and only the exact value "1" counts; unset, empty or
// "true" means compare.
bool updating() {
    const char* update = std::getenv("KESTREL_UPDATE_GOLDEN");
    return update != nullptr && std::string(update) == "1";
}

}  // namespace

::testing::AssertionResult matchesGolden(const png::RgbImage& picture, const fs::path& reference) {
    std::string error;
    if (updating()) {
        if (!png::writeRgbPng(reference.string(), picture, error)) {
            return ::testing::AssertionFailure() << "cannot write the reference " << reference << ": " << error;
        }
        return ::testing::AssertionSuccess() << "reference " << reference << " written";
    }

    // Passing this to fs::remove selects the overload that does not throw, so a failed cleanup
    // cannot spoil a match.
    std::error_code ignored;
    if (!fs::exists(reference)) {
        std::ostringstream why;
        why << "no reference " << reference;
        // The result is a failure even when this write succeeds, but the next run finds the file
        // and compares against it.
        if (png::writeRgbPng(reference.string(), picture, error)) {
            why << "; this run's picture is written there as the candidate: look at it before committing it";
        } else {
            why << "; cannot write the candidate: " << error;
        }
        return ::testing::AssertionFailure() << why.str();
    }

    std::ostringstream why;
    png::RgbImage expected;
    if (!png::readRgbPng(reference.string(), expected, error)) {
        why << "cannot read the reference " << reference << ": " << error;
    } else if (expected.width != picture.width || expected.height != picture.height) {
        // Sizes come before bytes because a 2x3 and a 3x2 picture hold equally many bytes.
        why << "the reference " << reference << " is " << expected.width << "x" << expected.height << ", the picture "
            << picture.width << "x" << picture.height;
    } else if (expected.rgb == picture.rgb) {
        fs::remove(actualPath(reference), ignored);
        return ::testing::AssertionSuccess();
    } else {
        std::size_t first = 0, count = 0;
        for (std::size_t i = 0; i + 2 < picture.rgb.size() && i + 2 < expected.rgb.size(); i += 3) {
            if (picture.rgb[i] != expected.rgb[i] || picture.rgb[i + 1] != expected.rgb[i + 1] ||
                picture.rgb[i + 2] != expected.rgb[i + 2]) {
                // Three bytes make a pixel: at width 640, byte 3858 is pixel 1286, reported as x
                // 6, y 2.
                if (count++ == 0) first = i / 3;
            }
        }
        const auto width = static_cast<std::size_t>(picture.width);
        why << count << " pixels differ from " << reference << "; the first at x " << first % width << ", y "
            << first / width;
    }
    const fs::path actual = actualPath(reference);
    if (png::writeRgbPng(actual.string(), picture, error)) {
        why << "; this run's picture is " << actual;
    } else {
        why << "; cannot write " << actual << ": " << error;
    }
    return ::testing::AssertionFailure() << why.str();
}

}  // namespace kestrel::testing
