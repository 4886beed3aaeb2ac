/*
 * Declares the anchor type for sizes, which can be related to a constant or to a scaled other
 * size. Taking only LayoutDimension anchors keeps positions out at compile time, while a width may
 * still be related to a height. The results are inactive until setActive or activateConstraints is
 * called.
 */
#pragma once

#include "Platform/UI/Layout/LayoutAnchor.h"

#include <memory>

namespace ui {

// An anchor of a width or height.
class LayoutDimension : public LayoutAnchor {
public:
    using LayoutAnchor::LayoutAnchor;

    // this == constant (and >=, <=).
    LayoutConstraintPtr constraintEqualToConstant(double constant) const;
    LayoutConstraintPtr constraintGreaterThanOrEqualToConstant(double constant) const;
    LayoutConstraintPtr constraintLessThanOrEqualToConstant(double constant) const;

    // this == anchor + constant (and >=, <=).
    LayoutConstraintPtr constraintEqualToAnchor(const std::shared_ptr<LayoutDimension>& anchor,
                                                double constant = 0) const;
    // With two arguments the number is the constant, not a multiplier: passing 8 asks for at least
    // the other size plus 8.
    LayoutConstraintPtr constraintGreaterThanOrEqualToAnchor(const std::shared_ptr<LayoutDimension>& anchor,
                                                             double constant = 0) const;
    LayoutConstraintPtr constraintLessThanOrEqualToAnchor(const std::shared_ptr<LayoutDimension>& anchor,
                                                          double constant = 0) const;

    // this == multiplier × anchor + constant (and >=, <=).
    LayoutConstraintPtr constraintEqualToAnchor(const std::shared_ptr<LayoutDimension>& anchor, double multiplier,
                                                double constant) const;
    // Neither number has a default here, so a call with two arguments cannot be ambiguous between
    // the overloads.
    LayoutConstraintPtr constraintGreaterThanOrEqualToAnchor(const std::shared_ptr<LayoutDimension>& anchor,
                                                             double multiplier, double constant) const;
    LayoutConstraintPtr constraintLessThanOrEqualToAnchor(const std::shared_ptr<LayoutDimension>& anchor,
                                                          double multiplier, double constant) const;
};

using LayoutDimensionPtr = std::shared_ptr<LayoutDimension>;

} // namespace ui
