#pragma once

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewBehavior.h"

// A sticky header: stacked like the default behaviour, it scrolls with the
// content until its top reaches the visible top and stays there. Later
// headers are drawn above earlier ones and cover them.
class LYHeaderBehavior : public LYCollectionViewBehavior {
public:
    std::shared_ptr<LYCollectionViewLayoutAttributes>
    getAttributesForSection(int section, LYCollectionViewContext& context) override;
    void updateAttributes(LYCollectionViewLayoutAttributes& attributes, int section,
                          LYCollectionViewContext& context) override;
};
