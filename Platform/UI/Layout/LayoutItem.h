#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui {

class LayoutConstraint;
class View;

// How strongly a constraint (or a view's wish for its intrinsic size) holds:
// 1 to 1000, where 1000 is required.
using LayoutPriority = float;
inline constexpr LayoutPriority LayoutPriorityRequired = 1000;
inline constexpr LayoutPriority LayoutPriorityDefaultHigh = 750;
inline constexpr LayoutPriority LayoutPriorityDefaultLow = 250;
// The priority systemLayoutSizeFittingSize gives the target size.
inline constexpr LayoutPriority LayoutPriorityFittingSizeLevel = 50;

enum class LayoutConstraintAxis { Horizontal = 0, Vertical = 1 };

enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

// The edges, sizes, centres and baselines constraints relate, in the
// platform's numbering.
enum class LayoutAttribute {
    NotAnAttribute = 0,
    Left = 1,
    Right,
    Top,
    Bottom,
    Leading,
    Trailing,
    Width,
    Height,
    CenterX,
    CenterY,
    LastBaseline,
    FirstBaseline,
    LeftMargin,
    RightMargin,
    TopMargin,
    BottomMargin,
    LeadingMargin,
    TrailingMargin,
    CenterXWithinMargins,
    CenterYWithinMargins,
};

// The positions along the vertical axis: edges, centres, baselines and margins.
constexpr bool isVerticalPositionAttribute(LayoutAttribute attribute) {
    switch (attribute) {
    case LayoutAttribute::Top:
    case LayoutAttribute::Bottom:
    case LayoutAttribute::CenterY:
    case LayoutAttribute::FirstBaseline:
    case LayoutAttribute::LastBaseline:
    case LayoutAttribute::TopMargin:
    case LayoutAttribute::BottomMargin:
    case LayoutAttribute::CenterYWithinMargins: return true;
    default: return false;
    }
}

// The leading and trailing edges (and margins), which follow the layout direction.
constexpr bool isDirectionalAttribute(LayoutAttribute attribute) {
    return attribute == LayoutAttribute::Leading || attribute == LayoutAttribute::Trailing ||
           attribute == LayoutAttribute::LeadingMargin || attribute == LayoutAttribute::TrailingMargin;
}

// What constraints tie together: a view or a layout guide.
class LayoutItem {
public:
    virtual ~LayoutItem() = default;

    // The view whose coordinates the item lives in: the view itself, or the
    // view a guide belongs to (nullptr for a guide that belongs to none).
    virtual View* layoutItemView() const = 0;
    // "View:0x…" or "LayoutGuide:0x…'identifier'", as constraint descriptions name items.
    virtual std::string layoutItemDescription() const = 0;

protected:
    LayoutItem() = default;
    // A copy takes part in no constraint.
    LayoutItem(const LayoutItem&) {}
    LayoutItem& operator=(const LayoutItem&) { return *this; }

private:
    friend class LayoutConstraint;
    friend class View;

    // The active constraints naming this item, so that the views find them
    // without searching their holders (see LayoutConstraint::itemIndex_).
    std::vector<LayoutConstraint*> activeConstraints_;
};

using LayoutItemPtr = std::shared_ptr<LayoutItem>;

} // namespace ui
