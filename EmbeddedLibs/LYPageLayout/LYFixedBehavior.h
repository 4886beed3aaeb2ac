#pragma once

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewBehavior.h"

// Keeps the section at the top of the scrolling area (the content offset
// plus the top content inset), above the ordinary sections; its height is
// added to the top scroll-indicator inset so the indicator runs below it.
class LYFixedBehavior : public LYCollectionViewBehavior {
public:
    std::shared_ptr<LYCollectionViewLayoutAttributes>
    getAttributesForSection(int section, LYCollectionViewContext& context) override;
    void updateAttributes(LYCollectionViewLayoutAttributes& attributes, int section,
                          LYCollectionViewContext& context) override;
};
