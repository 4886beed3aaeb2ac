/*
 * Holds the helpers the behaviours share: asking the delegate for a cell's size, making its
 * attributes, and finding and setting vertical positions.
 */
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewBehavior.h"

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewContext.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayout.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutAttributes.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutDelegate.h"
#include "Platform/UI/Lists/CollectionView.h"

// Tolerates a missing view, layout or delegate, and a delegate of another type: the size is then
// zero, so a stacked section still gets attributes but adds no height.
graphics::Size LYCollectionViewBehavior::measuredSize(int section, const LYCollectionViewContext& context) {
    const auto& view = context.collectionView();
    const auto& layout = context.layout();
    if (!view || !layout) return {};
    const auto delegate = std::dynamic_pointer_cast<LYCollectionViewLayoutDelegate>(view->delegate().lock());
    if (!delegate) return {};
    return delegate->collectionViewLayoutSizeForItemAtIndexPath(*view, *layout, ui::IndexPath::forItem(0, section))
        .value_or(graphics::Size{});
}

std::shared_ptr<LYCollectionViewLayoutAttributes> LYCollectionViewBehavior::newAttributes(int section) {
    return LYCollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(ui::IndexPath::forItem(0, section));
}

// An offset of -64 with an adjusted top inset of 64 gives 0, the content's own top.
double LYCollectionViewBehavior::visibleTop(const ui::CollectionView& view) {
    return view.contentOffset().y + view.adjustedContentInset().top;
}

// Sets an absolute position, so repeating it in each scroll pass does not add up.
void LYCollectionViewBehavior::moveTo(LYCollectionViewLayoutAttributes& attributes, double y) {
    graphics::Rect frame = attributes.frame();
    frame.origin.y = y;
    attributes.setFrame(frame);
}
