#include "platform/qt/ScreenScale.h"

#include <cmath>

#include "platform/common/SharpScaler.h"

namespace kestrel::platform {

namespace {

// A ratio this close to a whole number is that number (Qt hands ratios
// such as 1.9999999 for 2).
constexpr double kWhole = 1e-6;

}  // namespace

QImage scaleForScreen(const QImage& picture, double ratio) {
    if (picture.isNull() || ratio <= 1.0 + kWhole) return picture;
    const int block = static_cast<int>(std::ceil(ratio - kWhole));
    QImage shown;
    if (std::abs(ratio - block) <= kWhole) {
        shown = picture.scaled(picture.width() * block, picture.height() * block, Qt::IgnoreAspectRatio,
                               Qt::FastTransformation);
    } else {
        // The sharp scaling shared with the Windows program, on 4-byte
        // pixels with packed rows (RGB32 rows of any width are).
        const QImage source = picture.convertToFormat(QImage::Format_RGB32);
        shown = QImage(static_cast<int>(std::lround(source.width() * ratio)),
                       static_cast<int>(std::lround(source.height() * ratio)), QImage::Format_RGB32);
        // Called from the paint event only: the GUI thread owns it.
        static SharpScaler scaler;
        scaler.scale(source.constBits(), source.width(), source.height(), shown.bits(), shown.width(),
                     shown.height());
    }
    shown.setDevicePixelRatio(ratio);
    return shown;
}

}  // namespace kestrel::platform
