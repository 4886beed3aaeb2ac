#pragma once

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutAttributes.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Lists/CollectionViewLayout.h"

#include <memory>
#include <vector>

class LYDefaultBehavior;
class LYCollectionViewLayoutDelegate;

// Places one cell per collection view section (item 0 of each) by handing
// each section, in order, to its behaviour, which the collection view's
// delegate names (an LYCollectionViewLayoutDelegate; nullptr for the
// default behaviour).
//
// A full pass measures every section and runs when the collection view's
// frame size changes or the layout is invalidated as a whole (or for the
// data source's counts); every other bounds change (a scroll step) runs
// only the scroll pass, in which the behaviours move their sections'
// attributes for the new content offset. A full pass also lays the
// scroll-indicator insets the behaviours ask for onto the collection view,
// keeping those that other code set.
//
// The content is as wide as the collection view's frame and at least as
// tall as the frame less the top and bottom scroll-indicator insets.
//
// Main thread only.
class LYCollectionViewLayout : public ui::CollectionViewLayout {
public:
    LYCollectionViewLayout();
    ~LYCollectionViewLayout() override;

    void prepareLayout() override;
    graphics::Size collectionViewContentSize() const override;
    // In section order; none while the collection view has no delegate.
    std::vector<ui::CollectionViewLayoutAttributesPtr>
    layoutAttributesForElementsInRect(const graphics::Rect& rect) const override;
    // The attributes of the section of `indexPath` (the item is not read);
    // nullptr for a section not laid out.
    ui::CollectionViewLayoutAttributesPtr
    layoutAttributesForItemAtIndexPath(const ui::IndexPath& indexPath) const override;
    // Every bounds change, so that every scroll step runs the scroll pass.
    bool shouldInvalidateLayoutForBoundsChange(const graphics::Rect& newBounds) const override;
    // A context that invalidates everything or the data source's counts
    // makes the next preparation a full pass.
    void invalidateLayoutWithContext(const ui::CollectionViewLayoutInvalidationContext& context) override;

private:
    std::shared_ptr<LYCollectionViewContext> makeContext(const std::shared_ptr<ui::CollectionView>& view);
    LYCollectionViewBehaviorPtr behaviorForSection(ui::CollectionView& view, int section);
    void setup(const std::shared_ptr<ui::CollectionView>& view);
    void updateAttributes(const std::shared_ptr<ui::CollectionView>& view);

    graphics::Size sizeAtSetup_;
    bool valid_ = false;
    graphics::Size contentSize_;
    std::vector<LYCollectionViewLayoutAttributesPtr> attributesArray_;
    std::shared_ptr<LYDefaultBehavior> defaultBehavior_;
};
