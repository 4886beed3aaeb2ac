#pragma once

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewBehavior.h"

// Puts the section behind every other one, as large as the collection
// view's frame, and keeps it in place while the content scrolls. The
// section is not measured and takes no room.
class LYBackgroundBehavior : public LYCollectionViewBehavior {
public:
    std::shared_ptr<LYCollectionViewLayoutAttributes>
    getAttributesForSection(int section, LYCollectionViewContext& context) override;
    void updateAttributes(LYCollectionViewLayoutAttributes& attributes, int section,
                          LYCollectionViewContext& context) override;
};
