/*
 * Builds constraints, checks them, and carries changes to an active one over to the view that
 * holds it and to its layout engine. constraintWithItem refuses illegal pairings up front, so
 * later code can rely on the attributes fitting together. setActive finds the nearest common
 * ancestor of the items and lets that view install or uninstall the constraint; container_ is both
 * the link to that view and the active flag. While active, a constraint also sits in its items'
 * lists, with its positions remembered so that it can leave them without a search.
 */
#include "Platform/UI/Layout/LayoutConstraint.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Layout/LayoutAnchor.h"
#include "Platform/UI/Layout/LayoutEngine.h"
#include "Platform/UI/Layout/VisualFormat.h"
#include "Platform/UI/Views/View.h"

#include <algorithm>
#include <sstream>
#include <unordered_set>

namespace ui {

namespace {

// Two attributes may be related only when they are of the same kind.
enum class AttributeKind { None, Horizontal, Vertical, Dimension };

// Horizontal is the fallback: an attribute that is no size and that isVerticalPositionAttribute
// does not claim lands there.
AttributeKind kindOf(LayoutAttribute attribute) {
    if (attribute == LayoutAttribute::NotAnAttribute) return AttributeKind::None;
    if (attribute == LayoutAttribute::Width || attribute == LayoutAttribute::Height) return AttributeKind::Dimension;
    return isVerticalPositionAttribute(attribute) ? AttributeKind::Vertical : AttributeKind::Horizontal;
}

// The attributes that name a fixed side whatever the layout direction. CenterX is not among them,
// so the left/right check never stops it.
bool isAbsoluteHorizontal(LayoutAttribute attribute) {
    return attribute == LayoutAttribute::Left || attribute == LayoutAttribute::Right ||
           attribute == LayoutAttribute::LeftMargin || attribute == LayoutAttribute::RightMargin;
}

// Being noreturn, it lets constraintWithItem treat each check as passed on the lines after it.
[[noreturn]] void refuse(const std::string& reason) {
    throw foundation::Exception(foundation::InvalidArgumentException,
                                "+[LayoutConstraint constraintWithItem:attribute:relatedBy:toItem:attribute:"
                                "multiplier:constant:]: " +
                                    reason);
}

const char* relationText(LayoutRelation relation) {
    switch (relation) {
    case LayoutRelation::LessThanOrEqual: return "<=";
    case LayoutRelation::GreaterThanOrEqual: return ">=";
    // Equal shares the return below with values outside the enumeration.
    case LayoutRelation::Equal: break;
    }
    return "==";
}

// Uses the stream's default format of six significant digits without trailing zeros: 8.0 gives "8"
// and 1.0 / 3 gives "0.333333".
std::string number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

LayoutConstraintPtr LayoutConstraint::constraintWithItem(const LayoutItemPtr& item1, LayoutAttribute attribute1,
                                                         LayoutRelation relation, const LayoutItemPtr& item2,
                                                         LayoutAttribute attribute2, double multiplier,
                                                         double constant) {
    if (!item1) refuse("Constraint items must each be a view or layout guide.");
    const AttributeKind kind1 = kindOf(attribute1);
    if (kind1 == AttributeKind::None) refuse("The first item needs an attribute.");
    // Cleared before it is classified, so without a second item the attribute passed has no effect
    // on the checks or on the constraint stored.
    if (!item2) attribute2 = LayoutAttribute::NotAnAttribute;
    const AttributeKind kind2 = kindOf(attribute2);
    if (item2 && kind2 == AttributeKind::None) refuse("A second item needs an attribute.");
    if (!item2 && kind1 != AttributeKind::Dimension)
        refuse("A nil second item together with a location for the first attribute creates an illegal "
               "constraint of a location equal to a constant. Location attributes must be specified in pairs.");
    // Width and height are both Dimension, so width == 2 × height passes, while left with top or
    // width with centerX is refused.
    if (item2 && kind1 != kind2) refuse("Invalid pairing of layout attributes.");
    // Both are horizontal and so got past the kind check, but leading changes sides with the
    // layout direction and left does not.
    if ((isDirectionalAttribute(attribute1) && isAbsoluteHorizontal(attribute2)) ||
        (isAbsoluteHorizontal(attribute1) && isDirectionalAttribute(attribute2)))
        refuse("A constraint cannot be made between a leading/trailing attribute and a right/left attribute. "
               "Use leading/trailing for both or neither.");
    // The constructor is private, which rules out std::make_shared.
    const auto constraint = LayoutConstraintPtr(new LayoutConstraint);
    constraint->firstItem_ = item1;
    // The raw addresses are for comparing only. A non-null secondItemKey_ whose weak pointer no
    // longer locks means the second item is gone, not that there never was one.
    constraint->firstItemKey_ = item1.get();
    constraint->firstAttribute_ = attribute1;
    constraint->relation_ = relation;
    constraint->secondItem_ = item2;
    constraint->secondItemKey_ = item2.get();
    constraint->secondAttribute_ = attribute2;
    constraint->multiplier_ = multiplier;
    constraint->constant_ = constant;
    return constraint;
}

void LayoutConstraint::activateConstraints(const std::vector<LayoutConstraintPtr>& constraints) {
    // Goes in list order and skips null entries. If one throws, those before it stay active and
    // those after it are not tried.
    for (const auto& constraint : constraints)
        if (constraint) constraint->setActive(true);
}

void LayoutConstraint::deactivateConstraints(const std::vector<LayoutConstraintPtr>& constraints) {
    for (const auto& constraint : constraints)
        if (constraint) constraint->setActive(false);
}

void LayoutConstraint::setConstant(double constant) {
    if (constant == constant_) return;
    constant_ = constant;
    // While inactive, storing the value is enough: the engine reads it when it builds its solver
    // constraint.
    if (!container_) return;
    // The engine updates only its own solver data here; frames follow in its updateLayout, so a
    // layout must be requested as well.
    if (auto* engine = container_->layoutEngine(false)) engine->constraintDidChange(*this);
    container_->setNeedsLayout();
}

void LayoutConstraint::setPriority(LayoutPriority priority) {
    // Clamped before the comparison, so 2000 on a required constraint becomes 1000 and counts as
    // no change.
    priority = std::clamp(priority, LayoutPriority(1), LayoutPriorityRequired);
    if (priority == priority_) return;
    // For an active constraint 750 to 250 passes, but 750 to 1000 throws, before anything is
    // stored. An inactive one may cross freely.
    if (container_ && (priority == LayoutPriorityRequired) != (priority_ == LayoutPriorityRequired))
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "Mutating a priority from required to not on an installed constraint (or "
                                    "vice-versa) is not supported. You passed priority " +
                                        number(priority) + " and the existing priority was " + number(priority_) + ".");
    priority_ = priority;
    if (!container_) return;
    if (auto* engine = container_->layoutEngine(false)) engine->constraintDidChange(*this);
    container_->setNeedsLayout();
}

void LayoutConstraint::setActive(bool active) {
    if (active == isActive()) return;
    if (!active) {
        container_->uninstallConstraint(*this);
        return;
    }
    // Looked up before anything changes, so a constraint that cannot be placed stays inactive when
    // this throws.
    View* holder = commonAncestor();
    if (!holder)
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "Unable to activate constraint " + description() +
                                        " because its items have no common ancestor. Does the constraint "
                                        "reference items in different view hierarchies? That's illegal.");
    holder->installConstraint(*this, sharedSelf<LayoutConstraint>());
}

void LayoutConstraint::registerWithItems() {
    const LayoutItemPtr items[] = {firstItem(), secondItem()};
    for (int i = 0; i < 2; ++i) {
        // An item at both ends, as in width == 2 × height of one view, is entered once, under slot
        // 0.
        if (!items[i] || (i == 1 && items[1] == items[0])) continue;
        // Taken before the push, the size is the index the new entry will have.
        itemIndex_[i] = items[i]->activeConstraints_.size();
        items[i]->activeConstraints_.push_back(this);
    }
}

// Removes by moving the last entry into the gap, which takes constant time but does not keep the
// order. With a list A, B, C, D and B leaving index 1, D moves to index 1, the list becomes A, D,
// C, and D's stored index changes from 3 to 1.
void LayoutConstraint::unregisterFromItems() {
    const LayoutItemPtr items[] = {firstItem(), secondItem()};
    for (int i = 0; i < 2; ++i) {
        // A gone item took its list with it.
        if (!items[i] || (i == 1 && items[1] == items[0])) continue;
        auto& list = items[i]->activeConstraints_;
        LayoutConstraint* moved = list.back();
        const std::size_t index = itemIndex_[i];
        list[index] = moved;
        list.pop_back();
        // The moved constraint may name this item as its first or second, so the key picks which
        // of its indexes to update. An item it names twice uses slot 0, matching
        // registerWithItems.
        if (moved != this) moved->itemIndex_[moved->firstItemKey_ == items[i].get() ? 0 : 1] = index;
    }
}

View* LayoutConstraint::commonAncestor() const {
    const auto first = firstItem_.lock();
    const auto second = secondItem_.lock();
    // A second item that existed but is gone gives no holder, rather than being taken for a
    // constraint on one item.
    if (!first || (secondItemKey_ && !second)) return nullptr;
    View* firstView = first->layoutItemView();
    // With a single item, that item's own view holds the constraint.
    if (!firstView || !second) return firstView;
    View* secondView = second->layoutItemView();
    if (!secondView) return nullptr;
    // Collects the first view and everything above it, then climbs from the second: the first view
    // met in the set is the nearest. Each view counts as its own ancestor, so a constraint between
    // a view and its superview is held by the superview.
    std::unordered_set<const View*> ancestors;
    for (View* view = firstView; view; view = view->superview().get()) ancestors.insert(view);
    for (View* view = secondView; view; view = view->superview().get())
        if (ancestors.count(view)) return view;
    return nullptr;
}

std::string LayoutConstraint::description() const {
    auto itemText = [](const std::weak_ptr<LayoutItem>& item, LayoutAttribute attribute) {
        const auto locked = item.lock();
        return (locked ? locked->layoutItemDescription() : std::string("(null)")) + "." +
               layoutAttributeName(attribute);
    };
    std::ostringstream text;
    text << "<LayoutConstraint:" << static_cast<const void*>(this) << " ";
    if (!identifier_.empty()) text << "'" << identifier_ << "' ";
    text << itemText(firstItem_, firstAttribute_) << " " << relationText(relation_) << " ";
    // Tests the key, not the weak pointer, so a second item that is gone still prints, as
    // "(null).leading".
    if (secondItemKey_) {
        if (multiplier_ != 1) text << number(multiplier_) << "*";
        text << itemText(secondItem_, secondAttribute_);
        // The sign becomes the operator: a multiplier of 2 and a constant of -8 read "2*… - 8",
        // and a zero constant is left out.
        if (constant_ > 0) text << " + " << number(constant_);
        if (constant_ < 0) text << " - " << number(-constant_);
    } else {
        text << number(constant_);
    }
    if (priority_ != LayoutPriorityRequired) text << " @" << number(priority_);
    if (isActive()) text << "   (active)";
    text << ">";
    return text.str();
}

std::vector<LayoutConstraintPtr>
LayoutConstraint::constraintsWithVisualFormat(const std::string& format, unsigned options,
                                              const std::map<std::string, double>& metrics,
                                              const std::map<std::string, std::shared_ptr<View>>& views) {
    return VisualFormat::constraints(format, options, metrics, views);
}

} // namespace ui
