// PixelPlane: the picture the window shows, 640x480 palette indices (one
// byte each, row by row from the top-left) and the 16-entry palette of 8-bit
// RGB that maps them to colours, with the one mutex that guards both.
//
// Threads: the control thread draws, holding mutex() while it touches
// indices() or palette(). Any thread may call snapshot(), which takes the
// mutex once and converts outside it; it may show a drawing half done, never
// a torn palette entry. The plane knows nothing of text: a caller whose
// drawing is still owed to the pixels (late painting) brings it in through
// snapshot's `beforeCopy`, which runs with the mutex held.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace kestrel {

class PixelPlane {
public:
    static constexpr int kWidth = 640, kHeight = 480;
    static constexpr std::size_t kPixelCount = static_cast<std::size_t>(kWidth) * kHeight;
    using Colour = std::array<std::uint8_t, 3>;
    using Palette = std::array<Colour, 16>;

    PixelPlane();

    // The value setPaletteEntry takes: red, green and blue of 6 bits each in
    // bits 0-5, 8-13 and 16-21. Anything outside them, a sign included, is
    // not a colour.
    static bool isComponentValue(std::int64_t value);
    // Such a value as 8-bit components: each c becomes the nearest of
    // c * 4.063492 - 0.4999999, which is 4c + c/16.
    static Colour colourOf(std::int64_t value);

    std::mutex& mutex() const { return mutex_; }
    // With mutex() held. Mutable through a const plane: painting owed text
    // changes no visible state, so the surface's const readers do it.
    std::uint8_t* indices() const { return indices_.data(); }
    const std::vector<std::uint8_t>& indexPlane() const { return indices_; }
    Palette& palette() { return palette_; }
    const Palette& palette() const { return palette_; }
    // All indices 0 and the standard palette (with mutex() held).
    void reset();

    // 640x480x3 bytes RGB through the palette of this moment (any thread).
    template <class BeforeCopy>
    void snapshot(std::vector<std::uint8_t>& rgb, BeforeCopy&& beforeCopy) const {
        rgb.resize(kPixelCount * 3);
        Palette palette{};
        {
            std::lock_guard lock(mutex_);
            beforeCopy();
            std::memcpy(rgb.data(), indices_.data(), kPixelCount);
            palette = palette_;
        }
        expandInPlace(rgb, palette);
    }

private:
    // The first kPixelCount bytes of rgb, indices, become RGB triples.
    static void expandInPlace(std::vector<std::uint8_t>& rgb, const Palette& palette);

    mutable std::mutex mutex_;
    mutable std::vector<std::uint8_t> indices_;  // guarded by mutex_
    Palette palette_{};                          // guarded by mutex_
};

}  // namespace kestrel
