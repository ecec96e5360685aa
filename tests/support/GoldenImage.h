// GoldenImage: a picture compared with its reviewed reference image.
//
// matchesGolden compares an RGB picture with the PNG file `reference`,
// pixel for pixel, and succeeds when they are equal (a NAME-actual.png left
// beside it by an earlier failure is then removed). Otherwise it fails, names
// why, and writes what a reviewer needs beside the reference:
//
//   a mismatch           the picture as NAME-actual.png (never committed);
//                        the message names how many pixels differ and the
//                        first of them
//   no reference yet     the picture as the candidate NAME.png, to be
//                        looked at before it is committed
//
// With KESTREL_UPDATE_GOLDEN=1 in the environment it writes the picture as
// the reference instead and succeeds (after a deliberate change of what is
// drawn; every rewritten reference is reviewed before it is committed).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "tools/png/PngFile.h"

namespace kestrel::testing {

::testing::AssertionResult matchesGolden(const png::RgbImage& picture, const std::filesystem::path& reference);

}  // namespace kestrel::testing
