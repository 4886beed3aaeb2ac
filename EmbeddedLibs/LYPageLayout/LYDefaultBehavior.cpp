/*
 * Places the section at the cursor in the full pass and leaves it there.
 */
#include "EmbeddedLibs/LYPageLayout/LYDefaultBehavior.h"

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewContext.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutAttributes.h"

std::shared_ptr<LYCollectionViewLayoutAttributes>
LYDefaultBehavior::getAttributesForSection(int section, LYCollectionViewContext& context) {
    const graphics::Size size = measuredSize(section, context);
    auto attributes = newAttributes(section);
    attributes->setFrame({{0, context.y()}, size});
    // With the cursor at 100 and a height of 40 the next section starts at 140, or at 100 when
    // padding_ is set.
    if (!padding_) context.setY(context.y() + size.height);
    // Reset in both cases, because a grid that follows adds its left inset to this x.
    context.setX(0);
    return attributes;
}

void LYDefaultBehavior::updateAttributes(LYCollectionViewLayoutAttributes& /*attributes*/, int /*section*/,
                                         LYCollectionViewContext& /*context*/) {}
