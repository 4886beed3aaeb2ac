#pragma once

#include "Platform/UI/Lists/IndexPath.h"

class OVCollectionViewDirectionsLayout;

namespace ui {
class CollectionView;
}

// What the step-card layout asks of its collection view's delegate, which
// must answer both.
class OVCollectionViewDirectionsLayoutDelegate {
public:
    virtual ~OVCollectionViewDirectionsLayoutDelegate() = default;

    // The height of the card of the item.
    virtual double collectionViewLayoutHeightForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                OVCollectionViewDirectionsLayout& layout,
                                                                const ui::IndexPath& indexPath) = 0;
    // The band behind the cards took a new height.
    virtual void collectionViewLayoutBannerHeightDidChange(ui::CollectionView& collectionView,
                                                           OVCollectionViewDirectionsLayout& layout,
                                                           double bannerHeight) = 0;
};
