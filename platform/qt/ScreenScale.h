// ScreenScale: the picture as the window shows it on a screen of any scale.
//
// The picture stays exact; only its presentation grows with the window's
// device pixel ratio s (Qt's high-DPI scaling). scaleForScreen gives the
// image to draw at the view's top-left corner, one image pixel per device
// pixel (its own device pixel ratio is s):
//   - s = 1 (or less): the picture itself, unchanged;
//   - a whole s (2, 3, ...): every picture pixel an exact s x s block;
//   - a fractional s (1.25, 1.5, 1.75): "sharp" scaling: every pixel first
//     repeated to a block of the next whole size, ceil(s), then the whole
//     reduced to round(width * s) x round(height * s) by an area average
//     (platform/common/SharpScaler, shared with the Windows program). A
//     window pixel that lies inside one picture pixel has exactly its
//     colour.
//     A one-pixel line stays solid, with at most one blended row beside
//     it; repeating alone would give uneven lines, smoothing alone a blur.
// The caller keeps the result until the picture or the ratio changes.
#pragma once

#include <QImage>

namespace kestrel::platform {

QImage scaleForScreen(const QImage& picture, double ratio);

}  // namespace kestrel::platform
