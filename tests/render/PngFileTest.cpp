// writeRgbPng's indexed encoding against the plain RGB one: whatever the
// picture, both files decode to the same pixels, and a picture of more than
// 256 colours falls back to RGB. writeIndexedPng, which kestrel-render
// writes with, decodes to each index's palette colour.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"
#include "tools/png/PngFile.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, which colourType turns into -1, so a missing
// file fails the caller's expectation instead of being read out of bounds.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The colour type in the IHDR chunk: 2 RGB, 3 palette.
int colourType(const std::string& file) { return file.size() > 25 ? static_cast<unsigned char>(file[25]) : -1; }

// Calls colourAt row by row from the top, left to right, and packs the results without padding
// between rows. The parameter is a plain function pointer, so a lambda passed here must not
// capture anything.
png::RgbImage picture(int width, int height, std::uint32_t (*colourAt)(int x, int y)) {
    png::RgbImage image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colourAt(x, y);
            // The colour is 0xRRGGBB: 0x123456 is stored as 0x12, 0x34, 0x56. The casts keep the
            // low eight bits, so anything above bit 23 is dropped.
            image.rgb.push_back(static_cast<std::uint8_t>(c >> 16));
            image.rgb.push_back(static_cast<std::uint8_t>(c >> 8));
            image.rgb.push_back(static_cast<std::uint8_t>(c));
        }
    }
    return image;
}

struct Case {
    const char* why;
    png::RgbImage image;
    int colourType;  // of the indexed encoding's file
};

TEST(PngFile, TheIndexedEncodingDecodesAsTheRgbOne) {
    // The golden image of another test serves as input here. If it is redrawn with more than 256
    // colours, the palette type expected below no longer holds.
    const fs::path chart = fs::path(KESTREL_SOURCE_DIR) / "tests/render/golden/worked_example.png";
    png::RgbImage drawn;
    std::string error;
    ASSERT_TRUE(png::readRgbPng(chart.string(), drawn, error)) << error;
    // How the counts come about: 7 is odd, so x * 7 + y modulo 256 takes all 256 values in a row,
    // and neighbours differ by 7. Shifting x by 0, 8 or 16 bits gives 15 shades of each channel
    // plus a shared black, 46 colours. In the last case x = 256 gives 0x01020300, cut to 02 03 00,
    // which no smaller x yields, so the count really is 257.
    const Case cases[] = {
        {"a chart kestrel-render drew: 16 colours in runs", drawn, 3},
        {"one colour, one pixel", picture(1, 1, [](int, int) { return 0x123456u; }), 3},
        {"the first pixel's colour key inverted is another colour of the picture",
         picture(3, 2, [](int x, int) { return x == 0 ? 0x000000u : 0xffffffu; }), 3},
        {"256 colours, each pixel another than the one before: the palette's size",
         picture(256, 3, [](int x, int y) { return static_cast<std::uint32_t>((x * 7 + y) % 256) * 0x010101u; }), 3},
        {"colours that differ in one channel only",
         picture(16, 16, [](int x, int y) { return static_cast<std::uint32_t>(x) << (y % 3 * 8); }), 3},
        {"257 colours: RGB", picture(257, 1, [](int x, int) { return static_cast<std::uint32_t>(x) * 0x010203u; }), 2},
    };
    testing::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string indexed = (dir.folder() / "indexed.png").string();
        const std::string rgb = (dir.folder() / "rgb.png").string();
        ASSERT_TRUE(png::writeRgbPng(indexed, c.image, error)) << error;
        ASSERT_TRUE(png::writeRgbPng(rgb, c.image, error, png::Encoding::Rgb)) << error;
        // Checked apart from the pixels: a writer that fell back to RGB for a small palette would
        // still decode correctly.
        EXPECT_EQ(colourType(bytesOf(indexed)), c.colourType);
        EXPECT_EQ(colourType(bytesOf(rgb)), 2);
        png::RgbImage fromIndexed, fromRgb;
        ASSERT_TRUE(png::readRgbPng(indexed, fromIndexed, error)) << error;
        ASSERT_TRUE(png::readRgbPng(rgb, fromRgb, error)) << error;
        // The pixel bytes carry no row length, so a 3 x 2 and a 2 x 3 picture could compare equal
        // without the size checks.
        EXPECT_EQ(fromIndexed.width, c.image.width);
        EXPECT_EQ(fromIndexed.height, c.image.height);
        // Both decoded pictures are held against the source, not against each other, so an error
        // common to both encodings shows too.
        EXPECT_TRUE(fromIndexed.rgb == c.image.rgb) << "the indexed file does not decode to the picture";
        EXPECT_TRUE(fromRgb.rgb == c.image.rgb) << "the RGB file does not decode to the picture";
        // A follower's picture is compared byte for byte with a one-shot one.
        const std::string again = (dir.folder() / "again.png").string();
        ASSERT_TRUE(png::writeRgbPng(again, c.image, error)) << error;
        EXPECT_EQ(bytesOf(again), bytesOf(indexed)) << "the same picture gave another file";
    }
}

// kestrel-render's picture: the surface's 16 palette entries as they stand.
TEST(PngFile, AnIndexedPictureDecodesThroughItsPalette) {
    struct IndexedCase {
        const char* why;
        std::vector<std::array<std::uint8_t, 3>> palette;
        std::vector<std::uint8_t> indices;  // 4 x 2
    };
    std::vector<std::array<std::uint8_t, 3>> full;
    // Red rises while blue falls, so the entries are all different and swapped channels show:
    // entry 0 is 0, 0, 255 and entry 255 is 255, 0, 0.
    for (int i = 0; i < 256; ++i) full.push_back({static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i)});
    const IndexedCase cases[] = {
        {"entries used out of order, some not at all", {{0, 0, 0}, {0, 0, 170}, {255, 255, 85}, {255, 255, 255}},
         {3, 3, 0, 2, 2, 2, 0, 3}},
        {"two entries of one colour", {{1, 2, 3}, {1, 2, 3}, {9, 9, 9}}, {0, 1, 0, 1, 2, 1, 0, 0}},
        {"one entry", {{7, 7, 7}}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"256 entries, the last used", full, {255, 0, 128, 255, 1, 254, 2, 253}},
    };
    testing::ScratchDir dir;
    for (const IndexedCase& c : cases) {
        SCOPED_TRACE(c.why);
        const png::IndexedImage image{4, 2, c.palette, c.indices};
        const std::string path = (dir.folder() / "indexed.png").string();
        std::string error;
        ASSERT_TRUE(png::writeIndexedPng(path, image, error)) << error;
        // Unlike writeRgbPng, a palette file is expected in each case here, even with 256 entries.
        EXPECT_EQ(colourType(bytesOf(path)), 3);
        png::RgbImage decoded;
        ASSERT_TRUE(png::readRgbPng(path, decoded, error)) << error;
        std::vector<std::uint8_t> expected;
        // Looks each index up by hand: in the first case 3, 3, 0, 2 becomes two white pixels, a
        // black one and 255, 255, 85. Eight indices give 24 bytes.
        for (const std::uint8_t index : c.indices) expected.insert(expected.end(), c.palette[index].begin(), c.palette[index].end());
        EXPECT_EQ(decoded.width, 4);
        EXPECT_EQ(decoded.height, 2);
        EXPECT_TRUE(decoded.rgb == expected);
    }
}

TEST(PngFile, AnIndexedPictureThatDoesNotHoldTogetherIsRefused) {
    struct BadCase {
        const char* why;
        png::IndexedImage image;
    };
    // Each picture breaks one rule and keeps the others, so a refusal points to that rule. Two
    // entries allow indices 0 and 1, so 2 is too high; a 2 x 2 picture needs four indices and gets
    // three. The 257 entries are all black, so it is the number of entries that counts, not of
    // different colours.
    const BadCase cases[] = {
        {"an index past the palette", {2, 1, {{0, 0, 0}, {1, 1, 1}}, {1, 2}}},
        {"no palette", {2, 1, {}, {0, 0}}},
        {"257 colours", {2, 1, std::vector<std::array<std::uint8_t, 3>>(257), {0, 0}}},
        {"fewer indices than pixels", {2, 2, {{0, 0, 0}}, {0, 0, 0}}},
        // libpng refuses it once the file is open: its error jumps back,
        // and the file begun is removed.
        {"wider than libpng writes", {1'000'001, 1, {{0, 0, 0}}, std::vector<std::uint8_t>(1'000'001)}},
    };
    testing::ScratchDir dir;
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string path = (dir.folder() / "bad.png").string();
        // Declared afresh for each case, so a message left by the one before cannot satisfy the
        // check below.
        std::string error;
        EXPECT_FALSE(png::writeIndexedPng(path, c.image, error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fs::exists(path));
    }
}

// Both encodings mark the file sRGB, as the simplified writer always has.
TEST(PngFile, TheIndexedFileIsMarkedSrgb) {
    testing::ScratchDir dir;
    const std::string path = (dir.folder() / "one.png").string();
    std::string error;
    ASSERT_TRUE(png::writeRgbPng(path, picture(2, 2, [](int, int) { return 0u; }), error)) << error;
    // A chunk's type stands in a PNG as four ASCII letters, so a plain search finds it without
    // walking the chunks.
    EXPECT_NE(bytesOf(path).find("sRGB"), std::string::npos);
}

TEST(PngFile, AFileThatCannotBeWrittenSaysSoAndLeavesNothing) {
    testing::ScratchDir dir;
    std::string error;
    const png::RgbImage image = picture(4, 4, [](int x, int) { return x == 0 ? 0u : 0xff0000u; });
    // The folder "missing" is not created, so the file cannot be opened, whatever rights the user
    // running the test has.
    const std::string nowhere = (dir.folder() / "missing" / "chart.png").string();
    EXPECT_FALSE(png::writeRgbPng(nowhere, image, error));
    // The message must hold the full path, so that the user can tell which file failed.
    EXPECT_NE(error.find(nowhere), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(nowhere));
}

}  // namespace
}  // namespace kestrel
