#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Lists/CollectionReusableView.h"
#include "Platform/UI/Lists/CollectionViewLayoutAttributes.h"
#include "Platform/UI/Lists/CollectionViewLayoutInvalidationContext.h"
#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Views/View.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class CollectionView;

// Places the elements of a collection view. The collection view asks:
// prepareLayout (after every invalidation, before anything else), then the
// content size and the attributes of the elements in the visible rectangle
// (all in content coordinates). The base places nothing; subclasses
// override the questions.
//
// Invalidation: invalidateLayout (everything) and invalidateLayoutWithContext
// mark the layout for a new prepareLayout and the collection view for
// layout; overrides read the context, then call the base. On every change
// of the collection view's bounds (a scroll step, a resize) the layout is
// asked shouldInvalidateLayoutForBoundsChange, and invalidated with
// invalidationContextForBoundsChange when it says yes.
//
// Right to left: a layout that answers flipsHorizontallyInOppositeLayoutDirection
// works in its development direction, and the collection view mirrors its
// rectangles, attributes and target offsets across the content width when
// the view's effective direction is the other one.
//
// Main thread only.
class CollectionViewLayout : public foundation::Object {
public:
    CollectionViewLayout();
    ~CollectionViewLayout() override;

    // The collection view using this layout; nullptr when none.
    std::shared_ptr<CollectionView> collectionView() const { return collectionView_.lock(); }

    // ---- What the collection view asks
    // Works out the geometry; the base does nothing.
    virtual void prepareLayout();
    // The base: zero.
    virtual graphics::Size collectionViewContentSize() const;
    // The elements whose frames meet `rect`; the base: none.
    virtual std::vector<CollectionViewLayoutAttributesPtr>
    layoutAttributesForElementsInRect(const graphics::Rect& rect) const;
    // nullptr where the layout has no such element (the base: everywhere).
    virtual CollectionViewLayoutAttributesPtr layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) const;
    virtual CollectionViewLayoutAttributesPtr
    layoutAttributesForSupplementaryViewOfKind(const std::string& kind, const IndexPath& indexPath) const;
    virtual CollectionViewLayoutAttributesPtr layoutAttributesForDecorationViewOfKind(const std::string& kind,
                                                                                      const IndexPath& indexPath) const;

    // ---- Invalidation
    // Invalidates everything.
    void invalidateLayout();
    // Overrides read the context, then call the base, which marks the
    // layout for prepareLayout and its collection view for layout.
    virtual void invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext& context);
    // A new, empty context of the class this layout reads (the platform's
    // invalidationContextClass); the base makes the base class.
    virtual CollectionViewLayoutInvalidationContextPtr makeInvalidationContext() const;
    // `newBounds` is the collection view's bounds after the change; the base answers false.
    virtual bool shouldInvalidateLayoutForBoundsChange(const graphics::Rect& newBounds) const;
    // The base: a new context, with nothing more set.
    virtual CollectionViewLayoutInvalidationContextPtr
    invalidationContextForBoundsChange(const graphics::Rect& newBounds) const;

    // ---- Self-sizing
    // Whether the collection view asks the views of this layout for their
    // preferred attributes after configuring them; the base: no.
    virtual bool estimatesSizes() const;
    // A view answered `preferred` for `original`; true invalidates with
    // invalidationContextForPreferredLayoutAttributes. The base: false.
    virtual bool shouldInvalidateLayoutForPreferredLayoutAttributes(const CollectionViewLayoutAttributes& preferred,
                                                                    const CollectionViewLayoutAttributes& original);
    // The base: a context that invalidates the element of `original`.
    virtual CollectionViewLayoutInvalidationContextPtr
    invalidationContextForPreferredLayoutAttributes(const CollectionViewLayoutAttributes& preferred,
                                                    const CollectionViewLayoutAttributes& original) const;

    // ---- Where scrolling comes to rest (content offsets); the base answers `proposed`
    // After a change of layout or of the data.
    virtual graphics::Point targetContentOffsetForProposedContentOffset(graphics::Point proposed) const;
    // Where a drag that ended at `velocity` (points per millisecond) would
    // decelerate to; paging layouts snap it to their pages.
    virtual graphics::Point targetContentOffsetForProposedContentOffset(graphics::Point proposed,
                                                                        graphics::Point velocity) const;

    // ---- Direction
    // Whether the collection view mirrors this layout when its direction is
    // not the development one; the base: no.
    virtual bool flipsHorizontallyInOppositeLayoutDirection() const;
    // The base: left to right.
    virtual UserInterfaceLayoutDirection developmentLayoutDirection() const;

    // ---- Decoration views
    // The class of the decoration views of `kind` (nullptr forgets it).
    void registerClass(CollectionReusableViewFactory factory, const std::string& decorationViewKind);
    template <class DecorationView>
    void registerClass(const std::string& decorationViewKind) {
        registerClass([](const graphics::Rect& frame) { return std::make_shared<DecorationView>(frame); },
                      decorationViewKind);
    }

private:
    friend class CollectionView;

    const CollectionReusableViewFactory* decorationViewFactory(const std::string& kind) const;

    std::weak_ptr<CollectionView> collectionView_;
    std::map<std::string, CollectionReusableViewFactory> decorationViewFactories_;
    bool needsPrepare_ = true;
};

using CollectionViewLayoutPtr = std::shared_ptr<CollectionViewLayout>;

} // namespace ui
