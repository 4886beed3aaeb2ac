/*
 * Builds constraints between two vertical anchors. The three methods pass the other anchor to the
 * inherited constraintWithAnchor with a multiplier of 1 and differ only in the relation; their
 * parameter type makes the compiler reject a horizontal anchor in its place.
 */
#include "Platform/UI/LayoutYAxisAnchor.h"

namespace ui {

LayoutConstraintPtr LayoutYAxisAnchor::constraintEqualToAnchor(const std::shared_ptr<LayoutYAxisAnchor>& anchor, double constant) const {
    return constraintWithAnchor(anchor.get(), LayoutRelation::Equal, 1, constant);
}

LayoutConstraintPtr LayoutYAxisAnchor::constraintGreaterThanOrEqualToAnchor(const std::shared_ptr<LayoutYAxisAnchor>& anchor,
                                                                         double constant) const {
    return constraintWithAnchor(anchor.get(), LayoutRelation::GreaterThanOrEqual, 1, constant);
}

LayoutConstraintPtr LayoutYAxisAnchor::constraintLessThanOrEqualToAnchor(const std::shared_ptr<LayoutYAxisAnchor>& anchor,
                                                                      double constant) const {
    return constraintWithAnchor(anchor.get(), LayoutRelation::LessThanOrEqual, 1, constant);
}

} // namespace ui
