/*
 * Sets the surface up once at construction, then repeats the refresh pass on the same reader and
 * pass, so their state carries between runs.
 */
#include "bench/ComposedPass.h"

namespace kestrel::bench {

ComposedPass::ComposedPass(platform::Files& files, platform::Clock& clock, RefreshPass::Resume resume)
    : surface_(errors_, clock), reader_(errors_, files), pass_(surface_, errors_, reader_, OthersList::Search::Indexed, resume) {
    pass_.setUpSurface(steps_);
}

void ComposedPass::run() {
    std::int32_t refreshCounter = 100;
    pass_.run(steps_, refreshCounter);
    steps_.step(291, [&] { reader_.close(1); });
}

}  // namespace kestrel::bench
