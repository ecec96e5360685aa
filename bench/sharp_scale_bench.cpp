// The work a changed picture costs where the window presents it at a
// screen's scale: SharpScaler from the 640x480 picture (4 bytes a pixel) to
// the window's size. At 96 DPI nothing is scaled.
//   kestrel-scale-bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/common/SharpScaler.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::vector<std::uint8_t> picture() {
    // Hard edges everywhere, like the chart's text and lines.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    return bytes;
}

void scaleAt(benchmark::State& state, bool plainPath) {
    const int dpi = static_cast<int>(state.range(0));
    const int width = kestrel::platform::scaledLength(kWidth, dpi);
    const int height = kestrel::platform::scaledLength(kHeight, dpi);
    const std::vector<std::uint8_t> source = picture();
    std::vector<std::uint8_t> target(static_cast<std::size_t>(width) * height * 4);
    kestrel::platform::SharpScaler scaler;
    for (auto _ : state) {
        if (plainPath) {
            scaler.scaleByAreas(source.data(), kWidth, kHeight, target.data(), width, height);
        } else {
            scaler.scale(source.data(), kWidth, kHeight, target.data(), width, height);
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}

void BM_SharpScale(benchmark::State& state) { scaleAt(state, false); }
void BM_SharpScaleByAreasOnly(benchmark::State& state) { scaleAt(state, true); }

BENCHMARK(BM_SharpScale)->Arg(120)->Arg(144)->Arg(168)->Arg(192)->Arg(288)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharpScaleByAreasOnly)->Arg(192)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
