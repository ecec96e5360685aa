// SharpScaler: the picture enlarged to a window's size for a screen's scale,
// sharply.
//
// The picture's pixels are 4 bytes each (any order: blue, green, red, x on
// Windows), rows top-down and packed. Conceptually each pixel is first
// repeated to a block of the next whole size (ceil of the scale on each
// axis), and that image is then reduced to the target size by averaging
// areas. As the repeated image is constant inside each block, the result is
// the same as weighing each picture pixel by the part of the target pixel
// it covers, which is what is computed: a target pixel that lies inside one
// picture pixel is that pixel exactly; one that straddles a border is the
// area-weighted blend of the pixels under it, within 1 per channel. At a
// whole scale every picture pixel becomes an exact block of its colour (a
// plain repeat, the fast path); at a fractional scale a one-pixel line stays
// solid with at most one blended row or column beside it. Smaller targets
// are plain area averages.
//
// The weights are kept for the last pair of sizes, so scaling frame after
// frame at one size allocates nothing. One thread at a time.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrel::platform {

// The length of a picture side of `length` pixels at `dpi` (96 is a scale
// of 1), rounded to the nearest pixel.
int scaledLength(int length, int dpi);

class SharpScaler {
public:
    // Writes target (targetWidth x targetHeight pixels) from source. Sizes
    // must be positive.
    void scale(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* target, int targetWidth,
               int targetHeight);

    // The plain path alone, without the whole-scale fast path (for tests
    // and benchmarks that compare the two).
    void scaleByAreas(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* target,
                      int targetWidth, int targetHeight);

private:
    // One axis: for target place t, the source places first[t] ..
    // first[t] + count[t] - 1 with weights (out of kOne) from weights[offset[t]].
    struct Axis {
        int sourceLength = 0;
        int targetLength = 0;
        std::vector<int> first;
        std::vector<int> count;
        std::vector<int> offset;
        std::vector<std::uint32_t> weights;
    };
    static void prepare(Axis& axis, int sourceLength, int targetLength);

    Axis across_;
    Axis down_;
    std::vector<std::uint32_t> rows_;  // each source row scaled across, channels times kOne
    std::vector<std::uint32_t> sums_;  // one target row being summed down
};

}  // namespace kestrel::platform
