#pragma once

#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Lists/ScrollViewDelegate.h"

#include <memory>
#include <string>

namespace ui {

class CollectionReusableView;
class CollectionView;
class CollectionViewCell;

// What a collection view tells and asks its delegate, besides the scroll
// view's callbacks; every member is optional. A touch on an item runs:
// should highlight, did highlight, then on lifting over the same item
// should select, did unhighlight, did select (should deselect and did
// deselect for an item a multiple selection drops). Selection made by
// calls (selectItemAtIndexPath, deselectItemAtIndexPath) tells nothing.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    // ---- Highlighting and selection
    virtual bool collectionViewShouldHighlightItemAtIndexPath(CollectionView& /*collectionView*/,
                                                              const IndexPath& /*indexPath*/) {
        return true;
    }
    virtual void collectionViewDidHighlightItemAtIndexPath(CollectionView& /*collectionView*/,
                                                           const IndexPath& /*indexPath*/) {}
    virtual void collectionViewDidUnhighlightItemAtIndexPath(CollectionView& /*collectionView*/,
                                                             const IndexPath& /*indexPath*/) {}
    virtual bool collectionViewShouldSelectItemAtIndexPath(CollectionView& /*collectionView*/,
                                                           const IndexPath& /*indexPath*/) {
        return true;
    }
    virtual bool collectionViewShouldDeselectItemAtIndexPath(CollectionView& /*collectionView*/,
                                                             const IndexPath& /*indexPath*/) {
        return true;
    }
    virtual void collectionViewDidSelectItemAtIndexPath(CollectionView& /*collectionView*/,
                                                        const IndexPath& /*indexPath*/) {}
    virtual void collectionViewDidDeselectItemAtIndexPath(CollectionView& /*collectionView*/,
                                                          const IndexPath& /*indexPath*/) {}

    // ---- Display: an element's view joins the visible ones, or leaves them
    // (scrolled away, deleted, reloaded).
    virtual void collectionViewWillDisplayCell(CollectionView& /*collectionView*/, CollectionViewCell& /*cell*/,
                                               const IndexPath& /*indexPath*/) {}
    virtual void collectionViewWillDisplaySupplementaryView(CollectionView& /*collectionView*/,
                                                            CollectionReusableView& /*view*/,
                                                            const std::string& /*kind*/,
                                                            const IndexPath& /*indexPath*/) {}
    virtual void collectionViewDidEndDisplayingCell(CollectionView& /*collectionView*/, CollectionViewCell& /*cell*/,
                                                    const IndexPath& /*indexPath*/) {}
    virtual void collectionViewDidEndDisplayingSupplementaryView(CollectionView& /*collectionView*/,
                                                                 CollectionReusableView& /*view*/,
                                                                 const std::string& /*kind*/,
                                                                 const IndexPath& /*indexPath*/) {}
};

} // namespace ui
