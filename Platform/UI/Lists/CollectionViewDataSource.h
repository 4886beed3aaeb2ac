#pragma once

#include "Platform/UI/Lists/IndexPath.h"

#include <memory>
#include <string>

namespace ui {

class CollectionReusableView;
class CollectionView;
class CollectionViewCell;

// Where a collection view gets its sections, items and their views.
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;

    virtual int collectionViewNumberOfItemsInSection(CollectionView& collectionView, int section) = 0;
    // A cell from collectionView.dequeueReusableCellWithReuseIdentifier for
    // `indexPath`, configured.
    virtual std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView& collectionView,
                                                                                     const IndexPath& indexPath) = 0;

    // One section unless answered.
    virtual int numberOfSectionsInCollectionView(CollectionView& /*collectionView*/) { return 1; }
    // Asked when the layout shows a supplementary element: a view from
    // collectionView.dequeueReusableSupplementaryViewOfKind. A layout
    // that shows supplementary elements needs an answer.
    virtual std::shared_ptr<CollectionReusableView>
    collectionViewViewForSupplementaryElementOfKind(CollectionView& /*collectionView*/, const std::string& /*kind*/,
                                                    const IndexPath& /*indexPath*/) {
        return nullptr;
    }
};

} // namespace ui
