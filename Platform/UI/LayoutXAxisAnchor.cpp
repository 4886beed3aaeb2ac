/*
 * Builds constraints between two horizontal anchors. The three methods pass the other anchor to
 * the inherited constraintWithAnchor with a multiplier of 1 and differ only in the relation; their
 * parameter type makes the compiler reject a vertical anchor in its place.
 */
#include "Platform/UI/LayoutXAxisAnchor.h"

namespace ui {

LayoutConstraintPtr LayoutXAxisAnchor::constraintEqualToAnchor(const std::shared_ptr<LayoutXAxisAnchor>& anchor, double constant) const {
    return constraintWithAnchor(anchor.get(), LayoutRelation::Equal, 1, constant);
}

LayoutConstraintPtr LayoutXAxisAnchor::constraintGreaterThanOrEqualToAnchor(const std::shared_ptr<LayoutXAxisAnchor>& anchor,
                                                                         double constant) const {
    return constraintWithAnchor(anchor.get(), LayoutRelation::GreaterThanOrEqual, 1, constant);
}

LayoutConstraintPtr LayoutXAxisAnchor::constraintLessThanOrEqualToAnchor(const std::shared_ptr<LayoutXAxisAnchor>& anchor,
                                                                      double constant) const {
    return constraintWithAnchor(anchor.get(), LayoutRelation::LessThanOrEqual, 1, constant);
}

} // namespace ui
