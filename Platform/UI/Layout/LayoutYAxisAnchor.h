#pragma once

#include "Platform/UI/Layout/LayoutAxisAnchor.h"

#include <memory>

namespace ui {

// An anchor of a vertical position (top, bottom, centre Y, baselines).
class LayoutYAxisAnchor : public LayoutAxisAnchor<LayoutYAxisAnchor> {
public:
    using LayoutAxisAnchor::LayoutAxisAnchor;
};

using LayoutYAxisAnchorPtr = std::shared_ptr<LayoutYAxisAnchor>;

} // namespace ui
