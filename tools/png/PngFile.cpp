/*
 * Carries RgbImage pictures to and from PNG files through libpng's simplified interface, where one
 * png_image holds size, format and, after a failure, the message.
 */
#include "tools/png/PngFile.h"

#include <png.h>

#include <cstring>
#include <utility>

namespace kestrel::png {

bool writeRgbPng(const std::string& path, const RgbImage& image, std::string& error) {
    // Widened before multiplying, so the product is not formed in int; a 2 x 2 picture needs 12
    // bytes.
    const std::size_t expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
    if (image.width <= 0 || image.height <= 0 || image.rgb.size() != expected) {
        error = "picture size does not match its buffer";
        return false;
    }
    png_image info;
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(image.width);
    info.height = static_cast<png_uint_32>(image.height);
    info.format = PNG_FORMAT_RGB;
    // Row stride 0 means rows packed without padding, as the size check above requires.
    if (!png_image_write_to_file(&info, path.c_str(), 0, image.rgb.data(), 0, nullptr)) {
        error = path + ": " + info.message;
        png_image_free(&info);
        return false;
    }
    return true;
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
    // Must come before PNG_IMAGE_SIZE, which counts bytes by this format: 2 x 2 RGBA would
    // otherwise give 16, not 12.
    info.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(info));
    if (!png_image_finish_read(&info, nullptr, rgb.data(), 0, nullptr)) {
        error = path + ": " + info.message;
        png_image_free(&info);
        return false;
    }
    // Filled only once decoding has succeeded, so a failed read leaves the image empty.
    image.width = static_cast<int>(info.width);
    image.height = static_cast<int>(info.height);
    image.rgb = std::move(rgb);
    return true;
}

}  // namespace kestrel::png
