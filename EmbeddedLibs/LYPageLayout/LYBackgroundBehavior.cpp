/*
 * Makes a view-sized cell in the full pass without touching the context's cursor, then rewrites
 * just its y in each scroll pass.
 */
#include "EmbeddedLibs/LYPageLayout/LYBackgroundBehavior.h"

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewContext.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutAttributes.h"
#include "Platform/UI/Lists/CollectionView.h"

std::shared_ptr<LYCollectionViewLayoutAttributes>
LYBackgroundBehavior::getAttributesForSection(int section, LYCollectionViewContext& context) {
    auto attributes = newAttributes(section);
    attributes->setFrame({{0, 0}, context.collectionView()->frame().size});
    attributes->setZIndex(-1);
    return attributes;
}

// The frame covers the whole view, inset areas included, so it follows the plain content offset
// rather than visibleTop.
void LYBackgroundBehavior::updateAttributes(LYCollectionViewLayoutAttributes& attributes, int /*section*/,
                                            LYCollectionViewContext& context) {
    moveTo(attributes, context.collectionView()->contentOffset().y);
}
