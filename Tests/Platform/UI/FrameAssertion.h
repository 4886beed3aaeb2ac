#pragma once

#include "Platform/Graphics/Rect.h"

#include <gtest/gtest.h>

#include <string>

namespace uitests {

// Solved frames come out of floating-point pivots: equal within 1e-6.
inline void expectFrame(const graphics::Rect& actual, const graphics::Rect& expected, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-6);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-6);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-6);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-6);
}

} // namespace uitests
