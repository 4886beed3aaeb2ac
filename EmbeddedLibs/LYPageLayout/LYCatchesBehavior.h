#pragma once

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewBehavior.h"

// For a section at the top of the content: while the content is pulled
// down past its rest position the section stretches upwards over the
// pulled-down area, its bottom edge staying where it was laid out; once
// the content is pushed up it scrolls away normally.
class LYCatchesBehavior : public LYCollectionViewBehavior {
public:
    std::shared_ptr<LYCollectionViewLayoutAttributes>
    getAttributesForSection(int section, LYCollectionViewContext& context) override;
    void updateAttributes(LYCollectionViewLayoutAttributes& attributes, int section,
                          LYCollectionViewContext& context) override;
};
