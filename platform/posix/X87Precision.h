// selectX87ExtendedPrecision: sets the x87 precision-control field of the
// calling thread to a 64-bit significand, so that long double arithmetic
// rounds there and nowhere coarser.
//
// Linux starts every thread that way already; setting it anyway keeps a
// thread (or a test) that changed it from leaking into what follows. On a
// processor without the x87 unit it does nothing: Real is then the portable
// ExtendedReal (core/), which needs no processor state.
#pragma once

namespace kestrel::platform {

void selectX87ExtendedPrecision();

}  // namespace kestrel::platform
