#pragma once

#include "Platform/Graphics/Image.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Compares `image` with the reference Snapshots/<name>.png beside the test
// file `testFile` (pass __FILE__, or use EXPECT_SNAPSHOT):
// the pixel sizes must match and no channel of any pixel may differ by more than
// `tolerance` (of 255). With ORVANE_RECORD_SNAPSHOTS=1 in the environment the
// image is written as the new reference instead. On a mismatch the image is
// written for a look to <build>/Tests/actual/<suite>.<test>/<name>.actual.png.
::testing::AssertionResult matchesSnapshot(const graphics::Image& image, const std::string& testFile,
                                           const std::string& name, int tolerance);

} // namespace testsupport

#define EXPECT_SNAPSHOT(image, name, tolerance)                                                                        \
    EXPECT_TRUE(::testsupport::matchesSnapshot((image), __FILE__, (name), (tolerance)))
