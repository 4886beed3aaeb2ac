/*
 * The full pass stacks the section, so what follows starts below it, and asks for indicator room
 * through the context. The scroll pass then replaces the y with one that follows the content
 * offset.
 */
#include "EmbeddedLibs/LYPageLayout/LYFixedBehavior.h"

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewContext.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutAttributes.h"
#include "Platform/UI/Lists/CollectionView.h"

namespace {

// Below floating sections, above everything else.
constexpr long kFixedZIndex = 10000;

} // namespace

std::shared_ptr<LYCollectionViewLayoutAttributes>
LYFixedBehavior::getAttributesForSection(int section, LYCollectionViewContext& context) {
    const graphics::Size size = measuredSize(section, context);
    auto attributes = newAttributes(section);
    attributes->setFrame({{0, context.y()}, size});
    attributes->setZIndex(kFixedZIndex);
    context.setY(context.y() + size.height);
    context.setX(0);
    // Adds to what earlier sections asked for: heights of 44 and 30 give a top inset of 74. The
    // layout applies the sum once all sections are placed.
    graphics::EdgeInsets insets = context.scrollIndicatorInsets();
    insets.top += size.height;
    context.setScrollIndicatorInsets(insets);
    return attributes;
}

void LYFixedBehavior::updateAttributes(LYCollectionViewLayoutAttributes& attributes, int /*section*/,
                                       LYCollectionViewContext& context) {
    const ui::CollectionView& view = *context.collectionView();
    // Uses the view's own content inset, where visibleTop would use the adjusted one.
    moveTo(attributes, view.contentOffset().y + view.contentInset().top);
}
