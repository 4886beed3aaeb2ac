#pragma once

#include "Platform/UI/LayoutAnchor.h"

#include <memory>

namespace ui {

// An anchor of a vertical position (top, bottom, centre Y, baselines).
class LayoutYAxisAnchor : public LayoutAnchor {
public:
    using LayoutAnchor::LayoutAnchor;

    // this == anchor + constant (and >=, <=).
    LayoutConstraintPtr constraintEqualToAnchor(const std::shared_ptr<LayoutYAxisAnchor>& anchor, double constant = 0) const;
    LayoutConstraintPtr constraintGreaterThanOrEqualToAnchor(const std::shared_ptr<LayoutYAxisAnchor>& anchor,
                                                             double constant = 0) const;
    LayoutConstraintPtr constraintLessThanOrEqualToAnchor(const std::shared_ptr<LayoutYAxisAnchor>& anchor,
                                                          double constant = 0) const;
};

using LayoutYAxisAnchorPtr = std::shared_ptr<LayoutYAxisAnchor>;

} // namespace ui
