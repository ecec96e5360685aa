#include "platform/qt/ScreenScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kestrel::platform {

namespace {

// Ratios this close to a whole number are that number: Qt's ratios come
// from divisions such as 192 / 96.
constexpr double kWhole = 1e-6;

// One window pixel along an axis: the picture pixels it covers and their
// shares of its area, in whole units that add up to `total` for every
// window pixel.
struct Share {
    int pixel;
    std::uint32_t weight;
};

struct AxisShares {
    std::vector<std::vector<Share>> of;
    std::uint32_t total = 0;
};

// `size` picture pixels, each repeated to `block`, reduced to `scaled`
// window pixels. In units of 1/scaled of a repeated pixel, window pixel i
// spans [i * size * block, (i + 1) * size * block) and picture pixel p
// spans [p * block * scaled, (p + 1) * block * scaled): the overlaps are
// whole numbers, so the average is exact up to its one final rounding.
AxisShares sharesAlong(int size, int block, int scaled) {
    AxisShares axis;
    axis.total = static_cast<std::uint32_t>(size) * static_cast<std::uint32_t>(block);
    axis.of.resize(static_cast<std::size_t>(scaled));
    const std::int64_t span = static_cast<std::int64_t>(size) * block;
    const std::int64_t pixelSpan = static_cast<std::int64_t>(block) * scaled;
    for (int i = 0; i < scaled; ++i) {
        const std::int64_t begin = i * span;
        const std::int64_t end = begin + span;
        for (auto p = static_cast<int>(begin / pixelSpan); p < size && p * pixelSpan < end; ++p) {
            const std::int64_t overlap = std::min(end, (p + 1) * pixelSpan) - std::max(begin, p * pixelSpan);
            if (overlap > 0) axis.of[static_cast<std::size_t>(i)].push_back({p, static_cast<std::uint32_t>(overlap)});
        }
    }
    return axis;
}

// The area average of the picture with every pixel repeated to `block`,
// at width x height. Qt's own smooth scaling is close to this but not
// exact (off by a few steps where four pixels meet), so it is done here.
QImage sharpReduce(const QImage& source, int block, int width, int height) {
    const QImage picture = source.convertToFormat(QImage::Format_RGB888);
    const AxisShares across = sharesAlong(picture.width(), block, width);
    const AxisShares down = sharesAlong(picture.height(), block, height);

    // Across first: each picture row at the window's width, unrounded.
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(picture.height()) * width * 3);
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* line = picture.constScanLine(y);
        std::uint32_t* out = rows.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            std::uint32_t sum[3] = {0, 0, 0};
            for (const Share& share : across.of[static_cast<std::size_t>(x)]) {
                const uchar* pixel = line + static_cast<std::ptrdiff_t>(share.pixel) * 3;
                for (int c = 0; c < 3; ++c) sum[c] += pixel[c] * share.weight;
            }
            for (int c = 0; c < 3; ++c) out[x * 3 + c] = sum[c];
        }
    }
    QImage result(width, height, QImage::Format_RGB888);
    const std::uint64_t total = static_cast<std::uint64_t>(across.total) * down.total;
    for (int y = 0; y < height; ++y) {
        uchar* out = result.scanLine(y);
        const std::vector<Share>& shares = down.of[static_cast<std::size_t>(y)];
        for (int i = 0; i < width * 3; ++i) {
            std::uint64_t sum = 0;
            for (const Share& share : shares) {
                sum += static_cast<std::uint64_t>(rows[static_cast<std::size_t>(share.pixel) * width * 3 + i]) * share.weight;
            }
            out[i] = static_cast<uchar>((sum + total / 2) / total);
        }
    }
    return result;
}

}  // namespace

QImage scaleForScreen(const QImage& picture, double ratio) {
    if (picture.isNull() || ratio <= 1.0 + kWhole) return picture;
    const int block = static_cast<int>(std::ceil(ratio - kWhole));
    QImage shown;
    if (std::abs(ratio - block) <= kWhole) {
        shown = picture.scaled(picture.width() * block, picture.height() * block, Qt::IgnoreAspectRatio,
                               Qt::FastTransformation);
    } else {
        shown = sharpReduce(picture, block, static_cast<int>(std::lround(picture.width() * ratio)),
                            static_cast<int>(std::lround(picture.height() * ratio)));
    }
    shown.setDevicePixelRatio(ratio);
    return shown;
}

}  // namespace kestrel::platform
