#pragma once

#include "Platform/UI/Layout/LayoutAxisAnchor.h"

#include <memory>

namespace ui {

// An anchor of a horizontal position (left, right, leading, trailing, centre X).
class LayoutXAxisAnchor : public LayoutAxisAnchor<LayoutXAxisAnchor> {
public:
    using LayoutAxisAnchor::LayoutAxisAnchor;
};

using LayoutXAxisAnchorPtr = std::shared_ptr<LayoutXAxisAnchor>;

} // namespace ui
