#pragma once

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewBehavior.h"

// Stacks the section like the default behaviour and fades it as it moves
// up: fully opaque while its top lies within fadeDistance of the bottom of
// the visible area (or lower), fading out over the next 50 points, hidden
// above that.
class LYFadeBehavior : public LYCollectionViewBehavior {
public:
    // Distance from the bottom of the visible area at which fading begins.
    double fadeDistance() const { return fadeDistance_; }
    void setFadeDistance(double distance) { fadeDistance_ = distance; }

    std::shared_ptr<LYCollectionViewLayoutAttributes>
    getAttributesForSection(int section, LYCollectionViewContext& context) override;
    void updateAttributes(LYCollectionViewLayoutAttributes& attributes, int section,
                          LYCollectionViewContext& context) override;

private:
    double fadeDistance_ = 0;
};
