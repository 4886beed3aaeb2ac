/*
 * Supplies the neutral base of a collection view layout: no content, no elements and no reaction
 * to bounds or size changes, so a subclass overrides what it needs. Its working parts are
 * invalidation, which marks the layout for preparation and notifies the collection view, and a
 * registry of decoration view factories by kind. Both full and partial invalidation pass through
 * invalidateLayoutWithContext, and an override must call the base version to keep that marking and
 * notice.
 */
#include "Platform/UI/Lists/CollectionViewLayout.h"

#include "Platform/UI/Lists/CollectionView.h"

namespace ui {

CollectionViewLayout::CollectionViewLayout() = default;

CollectionViewLayout::~CollectionViewLayout() = default;

// Does nothing here; a subclass computes the state its queries read.
void CollectionViewLayout::prepareLayout() {}

graphics::Size CollectionViewLayout::collectionViewContentSize() const { return {}; }

std::vector<CollectionViewLayoutAttributesPtr>
CollectionViewLayout::layoutAttributesForElementsInRect(const graphics::Rect& /*rect*/) const {
    return {};
}

CollectionViewLayoutAttributesPtr
CollectionViewLayout::layoutAttributesForItemAtIndexPath(const IndexPath& /*indexPath*/) const {
    return nullptr;
}

CollectionViewLayoutAttributesPtr
CollectionViewLayout::layoutAttributesForSupplementaryViewOfKind(const std::string& /*kind*/,
                                                                 const IndexPath& /*indexPath*/) const {
    return nullptr;
}

CollectionViewLayoutAttributesPtr
CollectionViewLayout::layoutAttributesForDecorationViewOfKind(const std::string& /*kind*/,
                                                              const IndexPath& /*indexPath*/) const {
    return nullptr;
}

// ---- Invalidation

void CollectionViewLayout::invalidateLayout() {
    foundation::assertMainThread();
    auto context = makeInvalidationContext();
    // Set before the call below, so an override sees a full invalidation and can drop all it has
    // cached.
    context->invalidateEverything_ = true;
    invalidateLayoutWithContext(*context);
}

void CollectionViewLayout::invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext& context) {
    foundation::assertMainThread();
    // Marked before the view is told, so a view that reacts at once already finds the layout in
    // need of preparation. A layout without a view keeps the mark.
    needsPrepare_ = true;
    if (auto view = collectionView()) view->layoutDidInvalidate(context);
}

CollectionViewLayoutInvalidationContextPtr CollectionViewLayout::makeInvalidationContext() const {
    return std::make_shared<CollectionViewLayoutInvalidationContext>();
}

bool CollectionViewLayout::shouldInvalidateLayoutForBoundsChange(const graphics::Rect& /*newBounds*/) const {
    return false;
}

CollectionViewLayoutInvalidationContextPtr
CollectionViewLayout::invalidationContextForBoundsChange(const graphics::Rect& /*newBounds*/) const {
    // The context names no items, which the flow layout takes as a reason to measure everything
    // again.
    return makeInvalidationContext();
}

// ---- Self-sizing

bool CollectionViewLayout::estimatesSizes() const { return false; }

bool CollectionViewLayout::shouldInvalidateLayoutForPreferredLayoutAttributes(
    const CollectionViewLayoutAttributes& /*preferred*/, const CollectionViewLayoutAttributes& /*original*/) {
    return false;
}

CollectionViewLayoutInvalidationContextPtr CollectionViewLayout::invalidationContextForPreferredLayoutAttributes(
    const CollectionViewLayoutAttributes& /*preferred*/, const CollectionViewLayoutAttributes& original) const {
    auto context = makeInvalidationContext();
    const std::vector<IndexPath> paths{original.indexPath()};
    // Names just the one element whose size changed. For a cell this is what lets the flow layout
    // keep its measured sections and flow again.
    switch (original.representedElementCategory()) {
    case CollectionElementCategory::Cell: context->invalidateItemsAtIndexPaths(paths); break;
    case CollectionElementCategory::SupplementaryView:
        context->invalidateSupplementaryElementsOfKind(original.representedElementKind(), paths);
        break;
    case CollectionElementCategory::DecorationView:
        context->invalidateDecorationElementsOfKind(original.representedElementKind(), paths);
        break;
    }
    return context;
}

// ---- Scrolling

graphics::Point CollectionViewLayout::targetContentOffsetForProposedContentOffset(graphics::Point proposed) const {
    return proposed;
}

graphics::Point CollectionViewLayout::targetContentOffsetForProposedContentOffset(graphics::Point proposed,
                                                                                  graphics::Point /*velocity*/) const {
    // Returns the proposal directly instead of calling the overload without velocity, so
    // overriding that one does not affect this one.
    return proposed;
}

// ---- Direction

bool CollectionViewLayout::flipsHorizontallyInOppositeLayoutDirection() const { return false; }

UserInterfaceLayoutDirection CollectionViewLayout::developmentLayoutDirection() const {
    return UserInterfaceLayoutDirection::LeftToRight;
}

// ---- Decoration views

void CollectionViewLayout::registerClass(CollectionReusableViewFactory factory, const std::string& decorationViewKind) {
    foundation::assertMainThread();
    // An empty factory removes the registration for the kind, and removing an unknown kind has no
    // effect. A second factory for a kind replaces the first.
    if (factory) {
        decorationViewFactories_[decorationViewKind] = std::move(factory);
    } else {
        decorationViewFactories_.erase(decorationViewKind);
    }
}

const CollectionReusableViewFactory* CollectionViewLayout::decorationViewFactory(const std::string& kind) const {
    const auto entry = decorationViewFactories_.find(kind);
    // Null means the kind is not registered. Otherwise the pointer leads into the registry itself
    // and must not be kept past the removal of that kind.
    return entry == decorationViewFactories_.end() ? nullptr : &entry->second;
}

} // namespace ui
