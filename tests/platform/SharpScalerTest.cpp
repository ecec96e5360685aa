// The sharp scaling of the picture for a screen's scale, checked against a
// plain reference written out here: repeat each pixel to a block of the
// next whole size, then average the areas of that image under each target
// pixel, in floating point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/common/SharpScaler.h"

namespace kestrel::platform {
namespace {

// Pixels lie row by row with no padding, so pixel (3,2) of an 8 wide image starts at byte (2 * 8 +
// 3) * 4 = 76.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;  // 4 a pixel

    // The vector fills itself with zeros, so a new image is black in all channels. The line test
    // depends on that for its background.
    Image(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {}
    std::uint8_t* at(int x, int y) { return bytes.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
    const std::uint8_t* at(int x, int y) const {
        return bytes.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

// Small pictures with hard edges in every channel, as the chart has.
Image pattern(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.at(x, y);
            // The channels fail in different ways: the first varies with both position values, the
            // second flips between 0 and 255 from each pixel to the next, the hardest edge there
            // is, and the third wraps around at 256.
            p[0] = static_cast<std::uint8_t>((x * 37 + y * 91) % 256);
            p[1] = static_cast<std::uint8_t>(((x ^ y) & 1) ? 255 : 0);
            p[2] = static_cast<std::uint8_t>((x * y * 53) % 256);
            p[3] = 0;
        }
    }
    return image;
}

Image reference(const Image& source, int width, int height) {
    // Division rounded up gives the block size: 8 to 12 pixels is 19 / 8 = 2, a whole scale such
    // as 5 to 10 stays at 14 / 5 = 2, and a reduction from 8 to 6 gives 1, which means no
    // enlargement first.
    const int blockX = (width + source.width - 1) / source.width;
    const int blockY = (height + source.height - 1) / source.height;
    Image big(source.width * blockX, source.height * blockY);
    for (int y = 0; y < big.height; ++y) {
        for (int x = 0; x < big.width; ++x) {
            for (int c = 0; c < 4; ++c) big.at(x, y)[c] = source.at(x / blockX, y / blockY)[c];
        }
    }
    Image out(width, height);
    // One target pixel covers this many pixels of the enlarged image, 16 / 12 = 1.33 at a scale of
    // 1.5.
    const double stepX = static_cast<double>(big.width) / width;
    const double stepY = static_cast<double>(big.height) / height;
    for (int ty = 0; ty < height; ++ty) {
        for (int tx = 0; tx < width; ++tx) {
            double sum[4] = {0, 0, 0, 0};
            // Every enlarged pixel is visited for every target pixel and dropped if it does not
            // overlap. That is slow but leaves no index arithmetic to get wrong, and the pictures
            // are tiny.
            for (int y = 0; y < big.height; ++y) {
                const double coverY = std::min(y + 1.0, (ty + 1) * stepY) - std::max<double>(y, ty * stepY);
                if (coverY <= 0) continue;
                for (int x = 0; x < big.width; ++x) {
                    const double coverX = std::min(x + 1.0, (tx + 1) * stepX) - std::max<double>(x, tx * stepX);
                    if (coverX <= 0) continue;
                    for (int c = 0; c < 4; ++c) sum[c] += coverX * coverY * big.at(x, y)[c];
                }
            }
            for (int c = 0; c < 4; ++c) {
                // The sum is weighted by area, so it is divided by the target pixel's whole area
                // and then rounded to the nearest level.
                out.at(tx, ty)[c] = static_cast<std::uint8_t>(std::lround(sum[c] / (stepX * stepY)));
            }
        }
    }
    return out;
}

// With `fastPath` false the averaging by areas is called directly, so its result can be held
// against what scale() gives for the same input.
Image scaled(const Image& source, int width, int height, bool fastPath = true) {
    Image out(width, height);
    SharpScaler scaler;
    if (fastPath) {
        scaler.scale(source.bytes.data(), source.width, source.height, out.bytes.data(), width, height);
    } else {
        scaler.scaleByAreas(source.bytes.data(), source.width, source.height, out.bytes.data(), width, height);
    }
    return out;
}

// Whether the target pixel's area lies inside one source pixel.
bool insideOne(int t, int sourceLength, int targetLength) {
    // Target pixel t covers the source from t * source / target up to, but not including, the same
    // value for t + 1; the -1 keeps that end out. From 8 to 12, t = 0 gives 0 and 7 / 12 = 0,
    // inside, while t = 1 gives 0 and 15 / 12 = 1, across an edge.
    return (static_cast<long long>(t) * sourceLength) / targetLength ==
           (static_cast<long long>(t + 1) * sourceLength - 1) / targetLength;
}

TEST(SharpScaler, MatchesThePlainReference) {
    struct Case {
        const char* why;
        int sourceWidth, sourceHeight, width, height;
    };
    const std::vector<Case> cases = {
        {"1.5 (144 dpi)", 8, 6, 12, 9},
        {"1.25 (120 dpi): a pixel can fall as two blends", 8, 4, 10, 5},
        {"1.75 (168 dpi)", 8, 4, 14, 7},
        {"2: whole, blocks", 5, 3, 10, 6},
        {"3: whole, blocks", 4, 3, 12, 9},
        {"2.5: blocks of 3 reduced", 4, 4, 10, 10},
        {"0.75: smaller than the picture, plain averages", 8, 8, 6, 6},
        {"different scales across and down", 6, 4, 9, 8},
        {"the same size: a copy", 5, 4, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Image source = pattern(c.sourceWidth, c.sourceHeight);
        const Image want = reference(source, c.width, c.height);
        const Image got = scaled(source, c.width, c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Both directions must stay within one source pixel; crossing an edge in either
                // one makes it a blend.
                const bool exact = insideOne(x, c.sourceWidth, c.width) && insideOne(y, c.sourceHeight, c.height);
                for (int ch = 0; ch < 4; ++ch) {
                    const int difference = std::abs(got.at(x, y)[ch] - want.at(x, y)[ch]);
                    // Pure pixels get no tolerance, blends one level for rounding.
                    ASSERT_LE(difference, exact ? 0 : 1) << "at " << x << "," << y << " channel " << ch;
                }
            }
        }
    }
}

TEST(SharpScaler, WholeScalesAreTheSameByEitherPath) {
    for (const int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        const Image source = pattern(7, 5);
        const Image fast = scaled(source, 7 * scale, 5 * scale);
        const Image plain = scaled(source, 7 * scale, 5 * scale, false);
        for (int y = 0; y < fast.height; ++y) {
            for (int x = 0; x < fast.width; ++x) {
                for (int ch = 0; ch < 4; ++ch) {
                    ASSERT_EQ(fast.at(x, y)[ch], plain.at(x, y)[ch]) << "at " << x << "," << y;
                    // At a whole scale the expected pixel is known without any averaging, so both
                    // paths are also tied to the source and cannot agree on a shared mistake.
                    ASSERT_EQ(fast.at(x, y)[ch], source.at(x / scale, y / scale)[ch]) << "at " << x << "," << y;
                }
            }
        }
    }
}

// A one-pixel line at each place across a picture keeps a solid column of
// its colour, with few blended columns beside it: at 1.5 at most one, at
// 1.75 at most one on each side (1.75 pixels can start a quarter into one).
// At 1.25 a pixel is narrower than 1.5 target pixels and can fall as two
// blends: no scaling that keeps the areas avoids that.
TEST(SharpScaler, OnePixelLinesStaySolid) {
    // `blended` is the most columns in a row that may be touched without having the line's full
    // colour.
    struct Case {
        const char* why;
        int sourceWidth, width, blended;
    };
    const std::vector<Case> cases = {
        {"1.5", 16, 24, 1},
        {"1.75", 16, 28, 2},
        {"2", 16, 32, 0},
    };
    for (const Case& c : cases) {
        // Each position is tried because the result depends on where the line falls. At 1.75
        // column 0 covers 0 to 1.75, one solid pixel and one blend, but column 1 covers 1.75 to
        // 3.5: pixel 2 is solid, and 1 and 3 are blends.
        for (int line = 0; line < c.sourceWidth; ++line) {
            SCOPED_TRACE(std::string(c.why) + ", line at x=" + std::to_string(line));
            Image source(c.sourceWidth, 2);
            for (int y = 0; y < 2; ++y) {
                for (int ch = 0; ch < 3; ++ch) source.at(line, y)[ch] = 255;
            }
            // The height is cut to a whole number, 2 * 28 / 16 = 3 at 1.75. Both source rows are
            // alike, so blending downwards does not change a column's value.
            const Image got = scaled(source, c.width, 2 * c.width / c.sourceWidth);
            for (int y = 0; y < got.height; ++y) {
                int solid = 0;
                int touched = 0;
                int firstTouched = -1;
                int lastTouched = -1;
                for (int x = 0; x < got.width; ++x) {
                    const int value = got.at(x, y)[0];
                    if (value == 255) ++solid;
                    if (value == 0) continue;
                    ++touched;
                    if (firstTouched < 0) firstTouched = x;
                    lastTouched = x;
                }
                EXPECT_GE(solid, 1) << "row " << y;
                EXPECT_LE(touched - solid, c.blended) << "row " << y;
                // The span from first to last equals the number touched only if no black column
                // lies between them: columns 1 to 3 give 3 - 1 + 1 = 3.
                EXPECT_EQ(lastTouched - firstTouched + 1, touched) << "row " << y << ": one piece";
            }
        }
    }
}

TEST(SharpScaler, ScaledLengthRoundsToTheNearestPixel) {
    struct Case {
        const char* why;
        int length, dpi, want;
    };
    // The length is multiplied by dpi / 96 and rounded: 3 at 144 is 4.5 and becomes 5, while 1 at
    // 110 is 1.15 and stays 1.
    const std::vector<Case> cases = {
        {"100 %", 640, 96, 640},
        {"125 %", 640, 120, 800},
        {"150 %", 480, 144, 720},
        {"175 %", 480, 168, 840},
        {"200 %", 480, 192, 960},
        {"a half rounds up", 3, 144, 5},
        {"below a half rounds down", 1, 110, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(scaledLength(c.length, c.dpi), c.want) << c.why;
}

}  // namespace
}  // namespace kestrel::platform
