// The time the Linux window takes to present one changed picture at the
// screen scales 1, 1.5 and 2: the picture made from the surface's bytes as
// QtWindow::present makes it, scaled for the screen (ScreenScale), and drawn
// into a device-sized image at the window's device pixel ratio, as the
// window's paint event draws it. The screen's own copy to the display is
// not included. The picture is docs/chart.png, a real chart.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/qt/ScreenScale.h"

namespace {

std::vector<std::uint8_t> chartBytes() {
    const QImage chart = QImage(KESTREL_CHART_PNG).convertToFormat(QImage::Format_RGB888);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(chart.width()) * chart.height() * 3);
    for (int y = 0; y < chart.height(); ++y) {
        std::memcpy(rgb.data() + static_cast<std::size_t>(y) * chart.width() * 3, chart.constScanLine(y),
                    static_cast<std::size_t>(chart.width()) * 3);
    }
    return rgb;
}

void presentChangedPicture(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0)) / 100.0;
    const std::vector<std::uint8_t> rgb = chartBytes();
    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    QImage device(static_cast<int>(std::lround(kWidth * ratio)), static_cast<int>(std::lround(kHeight * ratio)),
                  QImage::Format_RGB32);
    device.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        QImage picture(kWidth, kHeight, QImage::Format_RGB888);
        for (int y = 0; y < kHeight; ++y) {
            std::memcpy(picture.scanLine(y), rgb.data() + static_cast<std::size_t>(y) * kWidth * 3, kWidth * 3);
        }
        const QImage shown = kestrel::platform::scaleForScreen(picture, ratio);
        QPainter painter(&device);
        painter.drawImage(0, 0, shown);
        painter.end();
        benchmark::DoNotOptimize(device.constBits());
    }
    state.SetLabel("scale " + std::to_string(ratio).substr(0, 4));
}
BENCHMARK(presentChangedPicture)->Arg(100)->Arg(125)->Arg(150)->Arg(175)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
