/*
 * Turns pictures in memory into PNG files and reads such files back as 8-bit RGB, with each
 * failure returned as false and a text that names the cause. The two public writers check sizes
 * before a file is opened, and the helpers below them rely on those checks. An RGB picture is
 * first tried as palette indices and goes to libpng's simplified writer only when it has too many
 * colours or Rgb was asked for. Indexed pictures go through the lower-level libpng interface,
 * whose errors come back by a long jump. No state is kept between calls.
 */
#include "tools/png/PngFile.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kestrel::png {
namespace {

// The picture as palette indices, when it has at most 256 colours: in the
// order they first appear, so that a picture always gives the same file.
bool toIndexed(const RgbImage& image, IndexedImage& out) {
    out.width = image.width;
    out.height = image.height;
    const std::size_t pixels = image.rgb.size() / 3;
    out.indices.resize(pixels);
    // Packed copies of the palette, so that a colour's position here is its index there; this
    // needs out.palette empty on entry. Only the first `colours` entries count, so the zero fill
    // cannot pass for black.
    std::array<std::uint32_t, 256> keys{};
    std::size_t colours = 0;
    const std::uint8_t* rgb = image.rgb.data();
    std::uint8_t* index = out.indices.data();
    // Red 255, green 128, blue 0 gives 0xFF8000; the top byte stays zero.
    const auto keyOf = [](const std::uint8_t* at) {
        return std::uint32_t{at[0]} << 16 | std::uint32_t{at[1]} << 8 | at[2];
    };
    // Most pixels continue a run of the one before: one comparison.
    std::uint32_t lastKey = ~keyOf(rgb);
    // The complement above has its top byte set and so equals no key: the first pixel is always
    // looked up and enters the palette. Pixels A A B A then give palette A, B and indices 0 0 1 0.
    std::uint8_t lastIndex = 0;
    for (std::size_t i = 0; i < pixels; ++i, rgb += 3) {
        const std::uint32_t key = keyOf(rgb);
        if (key != lastKey) {
            std::size_t at = 0;
            while (at < colours && keys[at] != key) ++at;
            if (at == colours) {
                // The 257th colour ends the attempt with `out` half filled; the caller must drop
                // it.
                if (colours == keys.size()) return false;
                keys[colours++] = key;
                out.palette.push_back({rgb[0], rgb[1], rgb[2]});
            }
            lastKey = key;
            lastIndex = static_cast<std::uint8_t>(at);
        }
        index[i] = lastIndex;
    }
    return true;
}

// libpng reports an error by a long jump back into writeIndexed.
struct ErrorJump {
    std::jmp_buf jump;
    // A plain array owns nothing that a jump could leak; longer messages are cut to 199
    // characters.
    char message[200];
};

// Must not return, since libpng cannot go on after an error. The message is copied before the jump
// because the caller reports it afterwards.
extern "C" void onPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<ErrorJump*>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", message);
    std::longjmp(error->jump, 1);
}

// Replaces libpng's default handler, which would print to standard error.
extern "C" void onPngWarning(png_structp, png_const_charp) {}

// Only plain data lives in this frame, which a long jump leaves.
bool writeIndexed(std::FILE* file, const IndexedImage& image, const png_color* palette, png_bytep* rows, ErrorJump& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    if (png == nullptr) {
        std::snprintf(error.message, sizeof error.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(error.jump) != 0) {
        if (info == nullptr) std::snprintf(error.message, sizeof error.message, "out of memory");
        png_destroy_write_struct(&png, info == nullptr ? nullptr : &info);
        return false;
    }
    png_init_io(png, file);
    // At depth 8 an index takes a whole byte even with a small palette, so the rows can point
    // straight into the index plane.
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, static_cast<int>(image.palette.size()));
    // As libpng's simplified writer marks an 8-bit picture.
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // Runs of one index: row filters find nothing, and the fastest level
    // packs them nearly as tight as the default does.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    // Writes the header and palette, so everything set above has to come first.
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeIndexedFile(const std::string& path, const IndexedImage& image, std::string& error) {
    std::vector<png_color> palette;
    for (const auto& colour : image.palette) palette.push_back(png_color{colour[0], colour[1], colour[2]});
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        // With width 3, row 1 starts at byte 3. The cast is there because libpng's row type is not
        // const, though writing only reads the rows.
        rows[y] = const_cast<png_bytep>(image.indices.data()) + y * static_cast<std::size_t>(image.width);
    }
    // Opening empties a file already at `path`, so a later failure cannot bring its old contents
    // back.
    std::FILE* const file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // The vectors and the jump buffer live in this frame, which outlasts the jump, so their
    // destructors still run.
    ErrorJump jump{};
    if (!writeIndexed(file, image, palette.data(), rows.data(), jump)) {
        std::fclose(file);
        std::remove(path.c_str());
        error = path + ": " + jump.message;
        return false;
    }
    // Bytes may still wait in stdio's buffer, so a full disk can first show here or at fclose.
    if (std::fflush(file) != 0 || std::ferror(file) != 0) {
        // Kept because fclose and remove may change errno.
        const int why = errno;
        std::fclose(file);
        std::remove(path.c_str());
        error = path + ": " + std::strerror(why);
        return false;
    }
    if (std::fclose(file) != 0) {
        const int why = errno;
        std::remove(path.c_str());
        error = path + ": " + std::strerror(why);
        return false;
    }
    return true;
}

bool writeRgbFile(const std::string& path, const RgbImage& image, std::string& error) {
    png_image info;
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(image.width);
    info.height = static_cast<png_uint_32>(image.height);
    info.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&info, path.c_str(), 0, image.rgb.data(), 0, nullptr)) {
        error = path + ": " + info.message;
        png_image_free(&info);
        return false;
    }
    return true;
}

}  // namespace

bool writeRgbPng(const std::string& path, const RgbImage& image, std::string& error, Encoding encoding) {
    const std::size_t expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
    // A negative size wraps in the unsigned product above, but the sign tests refuse it. Passing
    // here also means at least one pixel, which toIndexed reads before its loop.
    if (image.width <= 0 || image.height <= 0 || image.rgb.size() != expected) {
        error = "picture size does not match its buffer";
        return false;
    }
    if (encoding == Encoding::Indexed) {
        IndexedImage indexed;
        // Only too many colours leads on to the RGB writer; a failed write is returned as it is,
        // without a second try.
        if (toIndexed(image, indexed)) return writeIndexedFile(path, indexed, error);
    }
    return writeRgbFile(path, image, error);
}

bool writeIndexedPng(const std::string& path, const IndexedImage& image, std::string& error) {
    const std::size_t expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || image.indices.size() != expected) {
        error = "picture size does not match its buffer";
        return false;
    }
    if (image.palette.empty() || image.palette.size() > 256) {
        error = "a palette must have 1 to 256 colours";
        return false;
    }
    // The size check above rules out an empty range, whose end could not be dereferenced. With 16
    // colours, index 15 passes and 16 is refused.
    if (*std::max_element(image.indices.begin(), image.indices.end()) >= image.palette.size()) {
        error = "a pixel's index lies past the palette";
        return false;
    }
    return writeIndexedFile(path, image, error);
}

bool readRgbPng(const std::string& path, RgbImage& image, std::string& error) {
    image = RgbImage{};
    png_image info;
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&info, path.c_str())) {
        error = path + ": " + info.message;
        png_image_free(&info);
        return false;
    }
    // Set between the two read calls: the buffer size below follows from it, and the second call
    // converts to it. A 10 x 4 picture takes 120 bytes, with no padding between rows.
    info.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(info));
    if (!png_image_finish_read(&info, nullptr, rgb.data(), 0, nullptr)) {
        error = path + ": " + info.message;
        png_image_free(&info);
        return false;
    }
    // Filled only once the whole read has succeeded, so a failure leaves the caller the empty
    // picture set at the start.
    image.width = static_cast<int>(info.width);
    image.height = static_cast<int>(info.height);
    image.rgb = std::move(rgb);
    return true;
}

}  // namespace kestrel::png
