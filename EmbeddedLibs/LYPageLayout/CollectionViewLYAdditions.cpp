/*
 * Clears a collection view's selection by deselecting, one at a time, each item it reports as
 * selected.
 */
#include "EmbeddedLibs/LYPageLayout/CollectionViewLYAdditions.h"

#include "Platform/UI/Lists/CollectionView.h"

void LYDeselectAllItems(ui::CollectionView& collectionView) {
    for (const auto& indexPath : collectionView.indexPathsForSelectedItems())
        collectionView.deselectItemAtIndexPath(indexPath, true);
}
