#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutItem.h"

#include <memory>
#include <string>

namespace ui {

// One attribute of a view or layout guide, from which constraints are made
// (see the axis and dimension subclasses: only anchors of one kind relate).
// The constraints made are inactive. The item is held weakly.
class LayoutAnchor : public foundation::Object {
public:
    LayoutAnchor(std::weak_ptr<LayoutItem> item, LayoutAttribute attribute);

    // nullptr once the item is gone.
    LayoutItemPtr item() const { return item_.lock(); }
    LayoutAttribute attribute() const { return attribute_; }

    // "View:0x….leading"
    std::string description() const override;

protected:
    // this RELATION multiplier × other + constant; without `other`, RELATION constant.
    LayoutConstraintPtr constraintWithAnchor(const LayoutAnchor* other, LayoutRelation relation, double multiplier,
                                             double constant) const;

private:
    std::weak_ptr<LayoutItem> item_;
    LayoutAttribute attribute_;
};

// The name of an attribute as descriptions write it ("leading", "centerX", …).
std::string layoutAttributeName(LayoutAttribute attribute);

} // namespace ui
