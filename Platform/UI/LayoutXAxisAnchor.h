#pragma once

#include "Platform/UI/LayoutAnchor.h"

#include <memory>

namespace ui {

// An anchor of a horizontal position (left, right, leading, trailing, centre X).
class LayoutXAxisAnchor : public LayoutAnchor {
public:
    using LayoutAnchor::LayoutAnchor;

    // this == anchor + constant (and >=, <=).
    LayoutConstraintPtr constraintEqualToAnchor(const std::shared_ptr<LayoutXAxisAnchor>& anchor, double constant = 0) const;
    LayoutConstraintPtr constraintGreaterThanOrEqualToAnchor(const std::shared_ptr<LayoutXAxisAnchor>& anchor,
                                                             double constant = 0) const;
    LayoutConstraintPtr constraintLessThanOrEqualToAnchor(const std::shared_ptr<LayoutXAxisAnchor>& anchor,
                                                          double constant = 0) const;
};

using LayoutXAxisAnchorPtr = std::shared_ptr<LayoutXAxisAnchor>;

} // namespace ui
