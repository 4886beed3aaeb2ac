#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/UI/Layout/LayoutItem.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class LayoutConstraint;
class View;

using LayoutConstraintPtr = std::shared_ptr<LayoutConstraint>;

// Options of constraintsWithVisualFormat, in the platform's bit values: the
// views of the format line up on the attribute named.
enum LayoutFormatOptions : unsigned {
    LayoutFormatAlignAllLeft = 1u << 1,
    LayoutFormatAlignAllRight = 1u << 2,
    LayoutFormatAlignAllTop = 1u << 3,
    LayoutFormatAlignAllBottom = 1u << 4,
    LayoutFormatAlignAllLeading = 1u << 5,
    LayoutFormatAlignAllTrailing = 1u << 6,
    LayoutFormatAlignAllCenterX = 1u << 9,
    LayoutFormatAlignAllCenterY = 1u << 10,
    LayoutFormatAlignAllLastBaseline = 1u << 11,
    LayoutFormatAlignAllFirstBaseline = 1u << 12,
};

// One linear relation between two items' attributes:
//     firstItem.firstAttribute  RELATION  multiplier × secondItem.secondAttribute + constant
// (without a second item: RELATION constant), held with a priority. A new
// constraint is inactive; activating it installs it in the nearest common
// ancestor of its items (which then lists it in constraints()) and in the
// layout engine of that view tree. Items are held weakly.
//
// Leading and trailing follow the first item's effective layout direction:
// in right to left they are the right and left edges and the constant
// counts towards the left. Location attributes with a multiplier other than
// 1 are taken in the coordinates of the view that holds the constraint.
class LayoutConstraint : public foundation::Object {
public:
    // Throws foundation::Exception (InvalidArgumentException) for a pairing
    // the platform refuses: no first item or attribute, a second attribute
    // without a second item (or the reverse), a location without a second
    // item, attributes of different axes, a size with a location, or
    // leading/trailing with left/right.
    static LayoutConstraintPtr constraintWithItem(const LayoutItemPtr& item1, LayoutAttribute attribute1,
                                                  LayoutRelation relation, const LayoutItemPtr& item2,
                                                  LayoutAttribute attribute2, double multiplier, double constant);

    // Activates (or deactivates) each constraint, as setActive does.
    static void activateConstraints(const std::vector<LayoutConstraintPtr>& constraints);
    static void deactivateConstraints(const std::vector<LayoutConstraintPtr>& constraints);

    // The constraints a visual format string describes (see VisualFormat),
    // not yet active.
    static std::vector<LayoutConstraintPtr>
    constraintsWithVisualFormat(const std::string& format, unsigned options,
                                const std::map<std::string, double>& metrics,
                                const std::map<std::string, std::shared_ptr<View>>& views);

    // nullptr once the item is gone.
    LayoutItemPtr firstItem() const { return firstItem_.lock(); }
    LayoutAttribute firstAttribute() const { return firstAttribute_; }
    LayoutItemPtr secondItem() const { return secondItem_.lock(); }
    LayoutAttribute secondAttribute() const { return secondAttribute_; }
    LayoutRelation relation() const { return relation_; }
    double multiplier() const { return multiplier_; }

    double constant() const { return constant_; }
    // Re-solves only this constraint on the next layout.
    void setConstant(double constant);

    // Required (1000) by default.
    LayoutPriority priority() const { return priority_; }
    // Clamped to 1…1000. Throws foundation::Exception
    // (InternalInconsistencyException) when an active constraint would
    // change between required and optional.
    void setPriority(LayoutPriority priority);

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    bool isActive() const { return container_ != nullptr; }
    // Activating a constraint whose items have no common ancestor throws
    // foundation::Exception (InvalidArgumentException).
    void setActive(bool active);

    // "<LayoutConstraint:0x… 'identifier' View:0x….leading == View:0x….leading + 8 @750>"
    std::string description() const override;

private:
    friend class View;
    friend class LayoutEngine;

    LayoutConstraint() = default;

    // The view holding an active constraint; nullptr while inactive.
    View* container() const { return container_; }
    // The view that would hold the constraint: the items' nearest common
    // ancestor; nullptr when there is none.
    View* commonAncestor() const;

    std::weak_ptr<LayoutItem> firstItem_;
    std::weak_ptr<LayoutItem> secondItem_;
    // For identity after the items are gone.
    const LayoutItem* firstItemKey_ = nullptr;
    const LayoutItem* secondItemKey_ = nullptr;
    LayoutAttribute firstAttribute_ = LayoutAttribute::NotAnAttribute;
    LayoutAttribute secondAttribute_ = LayoutAttribute::NotAnAttribute;
    LayoutRelation relation_ = LayoutRelation::Equal;
    double multiplier_ = 1;
    double constant_ = 0;
    LayoutPriority priority_ = LayoutPriorityRequired;
    std::string identifier_;
    View* container_ = nullptr;
    // Where the container lists it (View::constraints_).
    std::size_t containerIndex_ = 0;
    // Where each item lists it while active (LayoutItem::activeConstraints_);
    // an item named twice lists it once.
    std::size_t itemIndex_[2] = {0, 0};

    // Entered in (taken out of) its items' lists as it is installed (uninstalled).
    void registerWithItems();
    void unregisterFromItems();
};

} // namespace ui
