#pragma once

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewBehavior.h"
#include "Platform/UI/Lists/CollectionViewDelegateFlowLayout.h"

class LYCollectionViewLayout;

// What LYCollectionViewLayout asks the delegate of its collection view.
// A delegate that is not one of these gives every section the default
// behaviour and a zero size.
class LYCollectionViewLayoutDelegate : public ui::CollectionViewDelegateFlowLayout {
public:
    // The behaviour of `section`; nullptr for the layout's default one.
    virtual LYCollectionViewBehaviorPtr
    collectionViewLayoutBehaviorForSectionAtIndex(ui::CollectionView& collectionView, LYCollectionViewLayout& layout,
                                                  int section) = 0;
    // The size of the cell (item 0) of the section of `indexPath`; asked by
    // the behaviours. `layout` is the LYCollectionViewLayout.
    std::optional<graphics::Size>
    collectionViewLayoutSizeForItemAtIndexPath(ui::CollectionView& collectionView, ui::CollectionViewLayout& layout,
                                               const ui::IndexPath& indexPath) override = 0;
};
