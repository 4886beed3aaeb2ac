/*
 * Makes the constraints of a width or height, against a plain constant or against another
 * dimension. Unlike a position, a size may stand alone, so the constant forms pass no anchor.
 * Forms without a multiplier forward to those with one, using 1, and everything ends in
 * LayoutAnchor::constraintWithAnchor, which returns an inactive constraint.
 */
#include "Platform/UI/Layout/LayoutDimension.h"

namespace ui {

LayoutConstraintPtr LayoutDimension::constraintEqualToConstant(double constant) const {
    // The multiplier has no effect here, since there is no second item for it to scale.
    return constraintWithAnchor(nullptr, LayoutRelation::Equal, 1, constant);
}

LayoutConstraintPtr LayoutDimension::constraintGreaterThanOrEqualToConstant(double constant) const {
    return constraintWithAnchor(nullptr, LayoutRelation::GreaterThanOrEqual, 1, constant);
}

LayoutConstraintPtr LayoutDimension::constraintLessThanOrEqualToConstant(double constant) const {
    return constraintWithAnchor(nullptr, LayoutRelation::LessThanOrEqual, 1, constant);
}

LayoutConstraintPtr LayoutDimension::constraintEqualToAnchor(const std::shared_ptr<LayoutDimension>& anchor,
                                                             double constant) const {
    // Three arguments select the overload that takes a multiplier.
    return constraintEqualToAnchor(anchor, 1, constant);
}

LayoutConstraintPtr
LayoutDimension::constraintGreaterThanOrEqualToAnchor(const std::shared_ptr<LayoutDimension>& anchor,
                                                      double constant) const {
    return constraintGreaterThanOrEqualToAnchor(anchor, 1, constant);
}

LayoutConstraintPtr LayoutDimension::constraintLessThanOrEqualToAnchor(const std::shared_ptr<LayoutDimension>& anchor,
                                                                       double constant) const {
    return constraintLessThanOrEqualToAnchor(anchor, 1, constant);
}

LayoutConstraintPtr LayoutDimension::constraintEqualToAnchor(const std::shared_ptr<LayoutDimension>& anchor,
                                                             double multiplier, double constant) const {
    // For example, a height made equal to a width with multiplier 0.5 and constant 10 comes to 110
    // when the width is 200.
    return constraintWithAnchor(anchor.get(), LayoutRelation::Equal, multiplier, constant);
}

LayoutConstraintPtr
LayoutDimension::constraintGreaterThanOrEqualToAnchor(const std::shared_ptr<LayoutDimension>& anchor, double multiplier,
                                                      double constant) const {
    // The relation reads from this anchor: this dimension is the one that must be at least the
    // scaled other plus the constant.
    return constraintWithAnchor(anchor.get(), LayoutRelation::GreaterThanOrEqual, multiplier, constant);
}

LayoutConstraintPtr LayoutDimension::constraintLessThanOrEqualToAnchor(const std::shared_ptr<LayoutDimension>& anchor,
                                                                       double multiplier, double constant) const {
    // With multiplier 0.5 and constant 0, another dimension of 300 caps this one at 150.
    return constraintWithAnchor(anchor.get(), LayoutRelation::LessThanOrEqual, multiplier, constant);
}

} // namespace ui
