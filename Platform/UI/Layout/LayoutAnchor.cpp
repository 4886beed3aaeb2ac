/*
 * Turns an anchor, which is a weakly held item plus one attribute, into inactive constraints, and
 * spells anchors and attributes as text. The constraint makers of the axis and dimension anchors
 * end in constraintWithAnchor, which hands both ends to LayoutConstraint::constraintWithItem,
 * where the pairing is checked. The attribute names also go into the descriptions of constraints.
 */
#include "Platform/UI/Layout/LayoutAnchor.h"

namespace ui {

LayoutAnchor::LayoutAnchor(std::weak_ptr<LayoutItem> item, LayoutAttribute attribute)
    : item_(std::move(item)), attribute_(attribute) {}

LayoutConstraintPtr LayoutAnchor::constraintWithAnchor(const LayoutAnchor* other, LayoutRelation relation,
                                                       double multiplier, double constant) const {
    // A null other is sent as no item with NotAnAttribute, a form constraintWithItem accepts only
    // when this anchor is a width or height. If this anchor's own item is gone, the call throws.
    return LayoutConstraint::constraintWithItem(item(), attribute_, relation, other ? other->item() : nullptr,
                                                other ? other->attribute_ : LayoutAttribute::NotAnAttribute, multiplier,
                                                constant);
}

std::string LayoutAnchor::description() const {
    // Locked once, so the item stays alive while its text is built.
    const auto locked = item();
    return (locked ? locked->layoutItemDescription() : std::string("(null)")) + "." + layoutAttributeName(attribute_);
}

std::string layoutAttributeName(LayoutAttribute attribute) {
    switch (attribute) {
    case LayoutAttribute::NotAnAttribute: return "notAnAttribute";
    case LayoutAttribute::Left: return "left";
    case LayoutAttribute::Right: return "right";
    case LayoutAttribute::Top: return "top";
    case LayoutAttribute::Bottom: return "bottom";
    case LayoutAttribute::Leading: return "leading";
    case LayoutAttribute::Trailing: return "trailing";
    case LayoutAttribute::Width: return "width";
    case LayoutAttribute::Height: return "height";
    case LayoutAttribute::CenterX: return "centerX";
    case LayoutAttribute::CenterY: return "centerY";
    case LayoutAttribute::LastBaseline: return "lastBaseline";
    case LayoutAttribute::FirstBaseline: return "firstBaseline";
    case LayoutAttribute::LeftMargin: return "leftMargin";
    case LayoutAttribute::RightMargin: return "rightMargin";
    case LayoutAttribute::TopMargin: return "topMargin";
    case LayoutAttribute::BottomMargin: return "bottomMargin";
    case LayoutAttribute::LeadingMargin: return "leadingMargin";
    case LayoutAttribute::TrailingMargin: return "trailingMargin";
    case LayoutAttribute::CenterXWithinMargins: return "centerXWithinMargins";
    case LayoutAttribute::CenterYWithinMargins: return "centerYWithinMargins";
    }
    // Reached only by a value that has no case above.
    return "notAnAttribute";
}

} // namespace ui
