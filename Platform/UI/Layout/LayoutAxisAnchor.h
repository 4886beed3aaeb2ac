#pragma once

#include "Platform/UI/Layout/LayoutAnchor.h"

#include <memory>

namespace ui {

// A position anchor that relates only to anchors of its own axis, `Axis`
// being the X or Y anchor class itself: the type keeps horizontal and
// vertical positions apart at compile time.
template <class Axis>
class LayoutAxisAnchor : public LayoutAnchor {
public:
    using LayoutAnchor::LayoutAnchor;

    // this == anchor + constant (and >=, <=).
    LayoutConstraintPtr constraintEqualToAnchor(const std::shared_ptr<Axis>& anchor, double constant = 0) const {
        return constraintWithAnchor(anchor.get(), LayoutRelation::Equal, 1, constant);
    }
    LayoutConstraintPtr constraintGreaterThanOrEqualToAnchor(const std::shared_ptr<Axis>& anchor,
                                                             double constant = 0) const {
        return constraintWithAnchor(anchor.get(), LayoutRelation::GreaterThanOrEqual, 1, constant);
    }
    LayoutConstraintPtr constraintLessThanOrEqualToAnchor(const std::shared_ptr<Axis>& anchor,
                                                          double constant = 0) const {
        return constraintWithAnchor(anchor.get(), LayoutRelation::LessThanOrEqual, 1, constant);
    }
};

} // namespace ui
