#pragma once

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewBehavior.h"

// Stacks the section at the cursor: its measured size at x 0, the cursor
// moved to its bottom. Does nothing while scrolling.
class LYDefaultBehavior : public LYCollectionViewBehavior {
public:
    // True: the section leaves the cursor where it was, so what follows
    // overlaps it.
    bool padding() const { return padding_; }
    void setPadding(bool padding) { padding_ = padding; }

    std::shared_ptr<LYCollectionViewLayoutAttributes>
    getAttributesForSection(int section, LYCollectionViewContext& context) override;
    void updateAttributes(LYCollectionViewLayoutAttributes& attributes, int section,
                          LYCollectionViewContext& context) override;

private:
    bool padding_ = false;
};
