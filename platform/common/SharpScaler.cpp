#include "platform/common/SharpScaler.h"

#include <algorithm>
#include <cstring>

namespace kestrel::platform {

namespace {

// Each axis's weights add up to this; two axes give kOne * kOne, which
// with 255 and the rounding half still fits 32 bits.
constexpr std::uint32_t kOne = 1024;
constexpr int kShift = 20;  // log2(kOne * kOne)

// The weight that the span [0, end) of a target pixel of `total` units
// carries, out of kOne, rounded; differences of these add up to kOne exactly.
std::uint32_t partOf(long long end, long long total) {
    return static_cast<std::uint32_t>((end * kOne * 2 + total) / (total * 2));
}

}  // namespace

int scaledLength(int length, int dpi) { return static_cast<int>((static_cast<long long>(length) * dpi + 48) / 96); }

void SharpScaler::prepare(Axis& axis, int sourceLength, int targetLength) {
    if (axis.sourceLength == sourceLength && axis.targetLength == targetLength) return;
    axis.sourceLength = sourceLength;
    axis.targetLength = targetLength;
    axis.first.assign(static_cast<std::size_t>(targetLength), 0);
    axis.count.assign(static_cast<std::size_t>(targetLength), 0);
    axis.offset.assign(static_cast<std::size_t>(targetLength), 0);
    axis.weights.clear();
    // In units of 1 / (source * target) of the whole side: source pixel i
    // covers [i * target, (i + 1) * target), target pixel t covers
    // [t * source, (t + 1) * source).
    const long long source = sourceLength;
    const long long target = targetLength;
    for (int t = 0; t < targetLength; ++t) {
        const long long start = t * source;
        const long long end = start + source;
        const int first = static_cast<int>(start / target);
        const auto index = static_cast<std::size_t>(t);
        axis.first[index] = first;
        axis.offset[index] = static_cast<int>(axis.weights.size());
        std::uint32_t before = 0;
        for (int i = first; i < sourceLength && i * target < end; ++i) {
            const long long covered = std::min(end, (i + 1) * target) - start;
            const std::uint32_t upTo = partOf(covered, source);
            axis.weights.push_back(upTo - before);
            before = upTo;
            ++axis.count[index];
        }
    }
}

void SharpScaler::scale(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* target,
                        int targetWidth, int targetHeight) {
    const bool whole = targetWidth % sourceWidth == 0 && targetHeight % sourceHeight == 0;
    if (!whole || targetWidth < sourceWidth || targetHeight < sourceHeight) {
        scaleByAreas(source, sourceWidth, sourceHeight, target, targetWidth, targetHeight);
        return;
    }
    // A whole scale: every target pixel lies inside one picture pixel.
    const int across = targetWidth / sourceWidth;
    const int down = targetHeight / sourceHeight;
    const std::size_t targetRow = static_cast<std::size_t>(targetWidth) * 4;
    for (int y = 0; y < sourceHeight; ++y) {
        const std::uint8_t* in = source + static_cast<std::size_t>(y) * static_cast<std::size_t>(sourceWidth) * 4;
        std::uint8_t* first = target + static_cast<std::size_t>(y) * static_cast<std::size_t>(down) * targetRow;
        std::uint8_t* out = first;
        for (int x = 0; x < sourceWidth; ++x, in += 4) {
            for (int k = 0; k < across; ++k, out += 4) std::memcpy(out, in, 4);
        }
        for (int k = 1; k < down; ++k) std::memcpy(first + static_cast<std::size_t>(k) * targetRow, first, targetRow);
    }
}

void SharpScaler::scaleByAreas(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* target,
                               int targetWidth, int targetHeight) {
    prepare(across_, sourceWidth, targetWidth);
    prepare(down_, sourceHeight, targetHeight);
    const std::size_t rowValues = static_cast<std::size_t>(targetWidth) * 4;
    rows_.resize(rowValues * static_cast<std::size_t>(sourceHeight));

    // Across: each picture row once, into rows_.
    for (int y = 0; y < sourceHeight; ++y) {
        const std::uint8_t* in = source + static_cast<std::size_t>(y) * static_cast<std::size_t>(sourceWidth) * 4;
        std::uint32_t* out = rows_.data() + static_cast<std::size_t>(y) * rowValues;
        for (int t = 0; t < targetWidth; ++t, out += 4) {
            const auto index = static_cast<std::size_t>(t);
            const std::uint8_t* pixel = in + static_cast<std::size_t>(across_.first[index]) * 4;
            const std::uint32_t* weight = across_.weights.data() + across_.offset[index];
            std::uint32_t sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < across_.count[index]; ++k, pixel += 4) {
                for (int c = 0; c < 4; ++c) sum[c] += weight[k] * pixel[c];
            }
            std::memcpy(out, sum, sizeof sum);
        }
    }

    // Down: the scaled rows under each target row.
    sums_.resize(rowValues);
    std::uint32_t* sum = sums_.data();
    for (int t = 0; t < targetHeight; ++t) {
        const auto index = static_cast<std::size_t>(t);
        std::fill(sum, sum + rowValues, 1u << (kShift - 1));
        const std::uint32_t* weight = down_.weights.data() + down_.offset[index];
        for (int k = 0; k < down_.count[index]; ++k) {
            const std::uint32_t* row =
                rows_.data() + static_cast<std::size_t>(down_.first[index] + k) * rowValues;
            const std::uint32_t w = weight[k];
            for (std::size_t v = 0; v < rowValues; ++v) sum[v] += w * row[v];
        }
        std::uint8_t* out = target + index * rowValues;
        for (std::size_t v = 0; v < rowValues; ++v) out[v] = static_cast<std::uint8_t>(sum[v] >> kShift);
    }
}

}  // namespace kestrel::platform
