/*
 * Gives reusable views their default behaviour: the reuse and attribute hooks do nothing, and the
 * preferred size is fitted from constraints.
 */
#include "Platform/UI/Lists/CollectionReusableView.h"

namespace ui {

CollectionReusableView::CollectionReusableView() : CollectionReusableView(graphics::Rect{}) {}

CollectionReusableView::CollectionReusableView(const graphics::Rect& frame) : View(frame) {}

void CollectionReusableView::prepareForReuse() {}

void CollectionReusableView::applyLayoutAttributes(const CollectionViewLayoutAttributes& /*attributes*/) {}

CollectionViewLayoutAttributesPtr CollectionReusableView::preferredLayoutAttributesFittingAttributes(
    const CollectionViewLayoutAttributesPtr& attributes) {
    // Works on a copy, so that the layout's proposal stays as it was and can be compared with the
    // answer.
    auto preferred = attributes->copy();
    preferred->setSize(sizingView().systemLayoutSizeFittingSize(attributes->size()));
    return preferred;
}

} // namespace ui
