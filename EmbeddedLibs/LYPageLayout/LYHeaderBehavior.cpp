/*
 * Places a header in the vertical stack, then moves it as the content scrolls.
 * getAttributesForSection stores the stacked y as the attributes' offset, and updateAttributes
 * reads it back as the lowest y the header may take.
 */
#include "EmbeddedLibs/LYPageLayout/LYHeaderBehavior.h"

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewContext.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutAttributes.h"
#include "Platform/UI/Lists/CollectionView.h"

#include <algorithm>

std::shared_ptr<LYCollectionViewLayoutAttributes>
LYHeaderBehavior::getAttributesForSection(int section, LYCollectionViewContext& context) {
    const graphics::Size size = measuredSize(section, context);
    auto attributes = newAttributes(section);
    attributes->setFrame({{0, context.y()}, size});
    // Above the ordinary sections, and each header above the earlier ones.
    attributes->setZIndex(section + 2);
    attributes->setOffset({0, context.y()});
    context.setY(context.y() + size.height);
    context.setX(0);
    return attributes;
}

void LYHeaderBehavior::updateAttributes(LYCollectionViewLayoutAttributes& attributes, int /*section*/,
                                        LYCollectionViewContext& context) {
    // A header stacked at 300 stays there while the visible top is 120, and moves to 450 when the
    // top is 450.
    moveTo(attributes, std::max(attributes.offset().y, visibleTop(*context.collectionView())));
}
