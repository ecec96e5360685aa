#include "bench/ComposedPass.h"

namespace kestrel::bench {

ComposedPass::ComposedPass(platform::Files& files, platform::Clock& clock)
    : surface_(errors_, clock), reader_(errors_, files) {
    chartFrame_.setUpSurface(steps_);
}

void ComposedPass::run() {
    readSetup(steps_, reader_, setup_);
    chartFrame_.drawFrameAndLegend(steps_, setup_);
    steps_.step(238, [&] { plotter_.beginPass(); });
    readSpotLog(steps_, reader_, setup_, header_, record_, [&] { plotter_.plotSpot(steps_, record_, setup_); });
    plotter_.endPass();
    steps_.step(291, [&] { reader_.close(1); });
}

}  // namespace kestrel::bench
