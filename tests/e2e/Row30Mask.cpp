// Prints which pixels of text row 30 the closing prompt sets, as 16 lines of
// 640 characters ('1': glyph pixel, '0': background), drawn by the program's
// own surface code the way the closing prompt draws them. The end-to-end
// tests compare the window's row 30 against it.
#include <cstdio>

#include "core/ErrorState.h"
#include "display/DisplaySurface.h"
#include "platform/Platform.h"

namespace {
class NoClock final : public kestrel::platform::Clock {
public:
    std::int64_t nowMs() override { return 0; }
    void sleepMs(std::uint32_t) override {}
};
}  // namespace

int main() {
    kestrel::ErrorState errors;
    NoClock clock;
    kestrel::DisplaySurface surface(errors, clock);
    surface.selectMode();
    surface.setTextView(30, 30);
    surface.writeText("", true);
    surface.writeText("Press any key to continue", false);
    if (errors.isPending()) return 1;
    for (int y = 464; y < 480; ++y) {
        for (int x = 0; x < kestrel::DisplaySurface::kWidth; ++x) std::putchar(surface.pixel(x, y) != 0 ? '1' : '0');
        std::putchar('\n');
    }
    return 0;
}
