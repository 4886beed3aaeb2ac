/*
 * Shows the elements a layout describes, making views for those in the bounds and recycling the
 * others. A new layout, reloaded data or edits invalidate the layout; layoutSubviews then prepares
 * it, takes its content size and matches visible_ to its attributes, repeating while self-sizing
 * views change the result. Cells and supplementary views come from the data source, decoration
 * views from the layout's factories. Item counts are cached, so a change of the data must be
 * announced by reloadData or a batch update. Selection and highlight are kept by index path, apart
 * from the cells that show them.
 */
#include "Platform/UI/Lists/CollectionView.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Gestures/Touch.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ui {

namespace {

// Passes over the visible elements in one layout pass while self-sizing
// views change the layout.
constexpr int kMaximumLayoutRounds = 8;
// Used both for batch updates and for an animated change of layout.
constexpr double kUpdateAnimationDuration = 0.3;

[[noreturn]] void inconsistency(const std::string& reason) {
    throw foundation::Exception(foundation::InternalInconsistencyException, reason);
}

[[noreturn]] void invalidArgument(const std::string& reason) {
    throw foundation::Exception(foundation::InvalidArgumentException, reason);
}

// A layout's target offset, unless it is no number.
graphics::Point finiteOr(graphics::Point target, graphics::Point fallback) {
    // One bad coordinate rejects the whole point, so a target is not mixed from two sources.
    return std::isfinite(target.x) && std::isfinite(target.y) ? target : fallback;
}

// Whether the finger has gone farther than a tap's may since it came down
// (in the window: the content may have moved under it).
bool isDrag(const Touch& touch) {
    const graphics::Point start = touch.startLocationInView(nullptr);
    const graphics::Point now = touch.locationInView(nullptr);
    // The straight distance counts, not each axis: 3 across and 4 down is a movement of 5.
    return std::hypot(now.x - start.x, now.y - start.y) > TapGestureRecognizer::MaximumMovement;
}

std::string unregistered(const std::string& kind, const std::string& identifier) {
    return "could not dequeue a view of kind: " + kind + " with identifier " + identifier +
           " - must register a nib or a class for the identifier or connect a prototype cell in a storyboard";
}

// Runs `leave` when the scope ends, however it ends.
template <class Leave>
struct ScopeExit {
    // Called from a destructor, so it must not throw: during unwinding, or otherwise, that would
    // end the program.
    Leave leave;
    ~ScopeExit() { leave(); }
};
// Lets a ScopeExit be made from a lambda, whose type cannot be written out.
template <class Leave>
ScopeExit(Leave) -> ScopeExit<Leave>;

// The scroll positions of one axis: towards its start, centred, towards its end.
struct AxisPositions {
    unsigned first;
    unsigned centered;
    unsigned last;
};

// The offset along one axis that puts the span [start, start + length)
// where `position` says, within a visible length of `size` less the insets;
// with no position on the axis, the least movement that shows the span.
double scrolledTo(double start, double length, double current, double size, double insetStart, double insetEnd,
                  unsigned position, AxisPositions names) {
    // With start 500, length 100, current 0, size 400 and insets of 20 and 30, the visible length
    // is 350. The first position gives 480, the centred one 355 and the last one 230; with no
    // position the span lies beyond the end, so the result is 230 as well.
    const double visible = size - insetStart - insetEnd;
    if (position & names.first) return start - insetStart;
    if (position & names.centered) return start + length / 2 - insetStart - visible / 2;
    if (position & names.last) return start + length - size + insetEnd;
    // A span longer than the visible length cannot be shown whole, so its start is brought into
    // view.
    if (start < current + insetStart || length > visible) return start - insetStart;
    if (start + length > current + size - insetEnd) return start + length - size + insetEnd;
    return current;
}

} // namespace

// Needs a layout and throws without one, so the other methods use layout_ without a check. The
// layout is not linked back to this view here; linkLayout does that later.
CollectionView::CollectionView(const graphics::Rect& frame, CollectionViewLayoutPtr layout)
    : layout_(std::move(layout)) {
    if (!layout_) invalidArgument("UICollectionView must be initialized with a non-nil layout parameter");
    setFrame(frame);
}

CollectionView::~CollectionView() = default;

// ---- Layout

void CollectionView::setCollectionViewLayout(CollectionViewLayoutPtr layout) {
    setCollectionViewLayout(std::move(layout), false);
}

void CollectionView::setCollectionViewLayout(CollectionViewLayoutPtr layout, bool animated) {
    foundation::assertMainThread();
    // A null layout is ignored, which keeps layout_ set for good; setting the current layout again
    // does nothing.
    if (!layout || layout == layout_) return;
    // The old layout is unlinked only if it still points here, as it may serve another collection
    // view by now.
    if (layout_->collectionView_.lock().get() == this) layout_->collectionView_.reset();
    layout_ = std::move(layout);
    linkLayout();
    // With no recorded bounds, the next preparation takes the current ones as its starting point
    // and does not ask the new layout about a bounds change.
    preparedBounds_.reset();
    layout_->invalidateLayout();
    // The order matters: the content size needs a prepared layout, the limits of the offset need
    // the content size, and the elements are then laid out for the settled offset.
    const auto adopt = [this] {
        prepareLayoutIfNeeded();
        updateContentSize();
        settleContentOffset();
        layoutIfNeeded();
    };
    if (animated) {
        ViewAnimation::animateWithDuration(kUpdateAnimationDuration, adopt);
    } else {
        adopt();
    }
}

// No shared pointer owns the view while its constructor runs, so the weak reference is set from
// the entry points instead, before the layout may need its collection view. Once linked, calling
// it again changes nothing.
void CollectionView::linkLayout() {
    if (layout_->collectionView_.lock().get() != this) layout_->collectionView_ = weakSelf<CollectionView>();
}

void CollectionView::layoutDidInvalidate(const CollectionViewLayoutInvalidationContext& context) {
    // The context's adjustments are added to the present offset and size, not put in their place:
    // an offset of 100 with an adjustment of -20 becomes 80. Zero adjustments skip the setters,
    // which could set off further work.
    const graphics::Point offsetAdjustment = context.contentOffsetAdjustment();
    if (offsetAdjustment != graphics::Point{}) {
        const graphics::Point offset = contentOffset();
        setContentOffset({offset.x + offsetAdjustment.x, offset.y + offsetAdjustment.y});
    }
    const graphics::Size sizeAdjustment = context.contentSizeAdjustment();
    if (sizeAdjustment != graphics::Size{}) {
        const graphics::Size size = contentSize();
        setContentSize({size.width + sizeAdjustment.width, size.height + sizeAdjustment.height});
    }
    // A pass under way prepares the layout again itself.
    if (!laying_) setNeedsLayout();
}

void CollectionView::adjustedContentInsetDidChange() {
    ScrollView::adjustedContentInsetDidChange();
    if (layout_) layout_->invalidateLayout();
}

// Brings the layout up to date with the data source, the direction and the bounds. Methods that
// ask the layout for attributes call it first. It is cheap when nothing has changed, as
// prepareLayout runs only if the layout was invalidated.
void CollectionView::prepareLayoutIfNeeded() {
    linkLayout();
    updateMirroring();
    // A data source that went away leaves nothing to show.
    if (counts_ && !counts_->empty() && dataSource_.expired()) reloadData();
    // Called for its effect: it fills the cache, so that a later batch update has the counts from
    // before the change to compare with.
    counts();
    // An invalidation may move the offset (its adjustment), which is a
    // bounds change again.
    for (int round = 0; round < kMaximumLayoutRounds && preparedBounds_ != bounds(); ++round) {
        const graphics::Rect current = bounds();
        const bool first = !preparedBounds_;
        // Recorded before the layout is asked, so that a bounds change caused by the invalidation
        // below is seen as new on the next round. The limit stops a layout that moves the offset
        // each time.
        preparedBounds_ = current;
        // The first preparation has no earlier bounds to compare with, so there is no change to
        // report.
        if (first) break;
        // The layout works in its own direction, so in a flipped view it is asked about the
        // mirrored rectangle.
        const graphics::Rect layoutBounds = flipsLayout() ? mirrored(current) : current;
        if (layout_->shouldInvalidateLayoutForBoundsChange(layoutBounds))
            layout_->invalidateLayoutWithContext(*layout_->invalidationContextForBoundsChange(layoutBounds));
    }
    if (layout_->needsPrepare_) {
        // Cleared before the call, so that an invalidation made while the layout prepares is not
        // lost, and a nested call does not prepare it a second time.
        layout_->needsPrepare_ = false;
        layout_->prepareLayout();
    }
    // Repeated because the mirror width depends on the content size, which the preparation may
    // have changed. The call at the top serves the questions about the bounds.
    updateMirroring();
}

void CollectionView::updateContentSize() {
    const graphics::Size size = layout_->collectionViewContentSize();
    // Sets only a real change, so that repeated rounds do not set off scroll view work for an
    // equal size.
    if (size != contentSize()) setContentSize(size);
}

void CollectionView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // Keeps layoutDidInvalidate from asking for another pass while this one runs, since the loop
    // picks up invalidations itself. The scope guard clears it even when a data source error
    // throws.
    laying_ = true;
    const ScopeExit done{[this] { laying_ = false; }};
    for (int round = 0; round < kMaximumLayoutRounds; ++round) {
        prepareLayoutIfNeeded();
        updateContentSize();
        const bool invalidated = updateVisibleElements();
        // Stops once a round leaves nothing to redo: no view asked for another size, the layout is
        // still prepared, and the bounds are those it was prepared for. prepareLayoutIfNeeded has
        // set preparedBounds_ by now.
        if (!invalidated && !layout_->needsPrepare_ && bounds() == *preparedBounds_) break;
    }
}

// Matches visible_ to the layout's answer for the current bounds. Returns true if a view's
// preferred size invalidated the layout, which makes layoutSubviews go round again.
bool CollectionView::updateVisibleElements() {
    // reloadData only sets the flag; the old views are recycled here, so they are available when
    // the new elements ask for views.
    if (needsReload_) {
        needsReload_ = false;
        recycleAllElements();
    }
    const graphics::Rect visibleRect = bounds();
    std::map<ElementKey, CollectionViewLayoutAttributesPtr> wanted;
    for (auto& attributes :
         layout_->layoutAttributesForElementsInRect(flipsLayout() ? mirrored(visibleRect) : visibleRect)) {
        if (!attributes) continue;
        ElementKey key = keyOf(*attributes);
        // Attributes for sections or items the data source does not have are dropped. If the
        // layout gives the same element twice, emplace keeps the first.
        if (elementExists(key)) wanted.emplace(std::move(key), std::move(attributes));
    }
    // Leaving views go first, so that they can serve the arriving ones.
    std::vector<ElementKey> leaving;
    for (const auto& [key, element] : visible_)
        if (!wanted.count(key)) leaving.push_back(key);
    // The keys were collected beforehand and are looked up again, because endDisplaying calls the
    // delegate, which may change visible_. The entry is erased before that call, so the delegate
    // no longer finds the view among the visible ones.
    for (const auto& key : leaving) {
        const auto entry = visible_.find(key);
        if (entry == visible_.end()) continue;
        const Element element = std::move(entry->second);
        visible_.erase(entry);
        endDisplaying(key, element);
    }
    bool invalidated = false;
    // Lets dequeue find an arriving element's attributes without asking the layout again. It
    // points to a local map, so the guard must clear it on every way out.
    shownAttributes_ = &wanted;
    const ScopeExit done{[this] { shownAttributes_ = nullptr; }};
    // showElement stands before the || so that it runs for each element, even after one has
    // invalidated the layout.
    for (const auto& [key, attributes] : wanted) invalidated = showElement(key, attributes) || invalidated;
    return invalidated;
}

// Shows one element, reusing the view it already has if there is one. Both sets of attributes are
// kept: the view's own, mirrored if needed, and the layout's, in which preferred sizes are
// discussed.
bool CollectionView::showElement(const ElementKey& key, const CollectionViewLayoutAttributesPtr& layoutAttributes) {
    const CollectionViewLayoutAttributesPtr attributes = fromLayout(layoutAttributes);
    if (const auto entry = visible_.find(key); entry != visible_.end()) {
        Element& element = entry->second;
        element.layoutAttributes = layoutAttributes;
        // Unchanged attributes end the work here, so a still view is neither touched nor asked for
        // its size again while scrolling. The comparison is with the copy stored at the last
        // change.
        if (element.attributes->isEqual(*attributes)) return false;
        element.attributes = attributes;
        // Not shielded from animation, unlike the path for new views below, so an element that
        // moves during a batch update slides to its new place.
        applyAttributes(*element.view, *attributes);
        return askPreferredAttributes(*element.view, *layoutAttributes);
    }
    const CollectionReusableViewPtr view = makeView(key);
    // A recycled view still has the geometry and state of its last element; without this it would
    // visibly move or fade from there when shown inside an animation.
    ViewAnimation::performWithoutAnimation([&] {
        applyAttributes(*view, *attributes);
        if (key.category == CollectionElementCategory::Cell) {
            auto& cell = static_cast<CollectionViewCell&>(*view);
            // Selection and highlight are kept by index path, so a cell that scrolls back into
            // view gets them again here.
            cell.setSelected(selected_.count(key.indexPath) > 0);
            cell.setHighlighted(highlighted_ == key.indexPath);
        }
    });
    // Recorded before the delegate is told, so that cellForItemAtIndexPath already finds the cell
    // from within the callback. The view joins the hierarchy only afterwards.
    visible_[key] = Element{view, attributes, layoutAttributes};
    if (const auto delegate = lockedCollectionDelegate()) {
        if (key.category == CollectionElementCategory::Cell) {
            delegate->collectionViewWillDisplayCell(*this, static_cast<CollectionViewCell&>(*view), key.indexPath);
        } else if (key.category == CollectionElementCategory::SupplementaryView) {
            delegate->collectionViewWillDisplaySupplementaryView(*this, *view, key.kind, key.indexPath);
        }
    }
    addSubview(view);
    return askPreferredAttributes(*view, *layoutAttributes);
}

// Lets a view correct an estimated size. The layout decides whether the answer matters; if it
// does, the layout is invalidated and true is returned, which leads to another round. Layouts that
// do not estimate are left alone, which saves the fitting.
bool CollectionView::askPreferredAttributes(CollectionReusableView& view,
                                            const CollectionViewLayoutAttributes& layoutAttributes) {
    if (!layout_->estimatesSizes()) return false;
    // The view gets a copy, so the original stays as the layout's side of the comparison.
    const auto preferred = view.preferredLayoutAttributesFittingAttributes(layoutAttributes.copy());
    if (!preferred || !layout_->shouldInvalidateLayoutForPreferredLayoutAttributes(*preferred, layoutAttributes))
        return false;
    layout_->invalidateLayoutWithContext(
        *layout_->invalidationContextForPreferredLayoutAttributes(*preferred, layoutAttributes));
    return true;
}

// Gets the view for an element that is not shown yet. Decoration views belong to the layout and
// are made from its factories; the data source supplies the others. The checks catch views that
// could not be recycled or are in use already.
CollectionReusableViewPtr CollectionView::makeView(const ElementKey& key) {
    if (key.category == CollectionElementCategory::DecorationView) {
        const auto* factory = layout_->decorationViewFactory(key.kind);
        if (!factory) inconsistency(unregistered(key.kind, key.kind));
        // Decoration views have no separate reuse identifier, so their kind serves as one.
        return dequeue({key.category, key.kind, key.kind}, factory, key);
    }
    const auto source = dataSource_.lock();
    if (!source) inconsistency("a collection view without a data source was asked for a view");
    if (key.category == CollectionElementCategory::Cell) {
        auto cell = source->collectionViewCellForItemAtIndexPath(*this, key.indexPath);
        if (!cell)
            inconsistency("the cell returned from -collectionView:cellForItemAtIndexPath: for index path " +
                          key.indexPath.description() + " is nil");
        // The identifier is given in dequeue and is needed later to choose the reuse queue, so a
        // cell without one is refused.
        if (cell->reuseIdentifier().empty())
            inconsistency("the cell returned from -collectionView:cellForItemAtIndexPath: does not have a "
                          "reuseIdentifier - cells must be retrieved by calling "
                          "-dequeueReusableCellWithReuseIdentifier:forIndexPath:");
        // recycle removes views from this view before queueing them, so a cell that is still a
        // subview here must belong to another element.
        if (cell->superview().get() == this)
            inconsistency("the cell returned from -collectionView:cellForItemAtIndexPath: for index path " +
                          key.indexPath.description() + " is already shown for another element");
        return cell;
    }
    auto view = source->collectionViewViewForSupplementaryElementOfKind(*this, key.kind, key.indexPath);
    if (!view || view->reuseIdentifier().empty() || view->superview().get() == this)
        inconsistency("the view returned from -collectionView:viewForSupplementaryElementOfKind:atIndexPath (" +
                      key.kind + "," + key.indexPath.description() +
                      ") was not retrieved by calling -dequeueReusableSupplementaryViewOfKind:withReuseIdentifier:"
                      "forIndexPath: or is nil");
    return view;
}

void CollectionView::endDisplaying(const ElementKey& key, const Element& element) {
    // The view is taken out and queued before the delegate hears of it. Decoration views are
    // recycled as well, but without a callback.
    recycle(element.view, {key.category, key.kind, element.view->reuseIdentifier()});
    const auto delegate = lockedCollectionDelegate();
    if (!delegate) return;
    if (key.category == CollectionElementCategory::Cell) {
        delegate->collectionViewDidEndDisplayingCell(*this, static_cast<CollectionViewCell&>(*element.view),
                                                     key.indexPath);
    } else if (key.category == CollectionElementCategory::SupplementaryView) {
        delegate->collectionViewDidEndDisplayingSupplementaryView(*this, *element.view, key.kind, key.indexPath);
    }
}

void CollectionView::recycleAllElements() {
    // Emptied before the callbacks run, so that the delegate sees no visible elements and changes
    // to visible_ cannot disturb the loop.
    auto elements = std::move(visible_);
    visible_.clear();
    for (const auto& [key, element] : elements) endDisplaying(key, element);
}

// Puts the view in the queue for its category, kind and identifier, from which dequeue takes it.
// Views kept there stay alive through the queue.
void CollectionView::recycle(const CollectionReusableViewPtr& view, const ReuseKey& key) {
    if (view->superview().get() == this) view->removeFromSuperview();
    reuseQueues_[key].push_back(view);
}

// Returns a view for the element, recycled if the queue has one and made by the factory otherwise,
// with the layout's attributes applied already. Data source code can thus configure a cell that
// has its proper size.
CollectionReusableViewPtr CollectionView::dequeue(const ReuseKey& key, const CollectionReusableViewFactory* factory,
                                                  const ElementKey& element) {
    CollectionViewLayoutAttributesPtr attributes;
    // During a layout pass the attributes are at hand. For calls outside a pass, or for another
    // index path, the layout is asked below, and may have none.
    if (shownAttributes_) {
        if (const auto entry = shownAttributes_->find(element); entry != shownAttributes_->end())
            attributes = fromLayout(entry->second);
    }
    if (!attributes) {
        switch (element.category) {
        case CollectionElementCategory::Cell: attributes = layoutAttributesForItemAtIndexPath(element.indexPath); break;
        case CollectionElementCategory::SupplementaryView:
            attributes = layoutAttributesForSupplementaryElementOfKind(element.kind, element.indexPath);
            break;
        case CollectionElementCategory::DecorationView:
            prepareLayoutIfNeeded();
            attributes = fromLayout(layout_->layoutAttributesForDecorationViewOfKind(element.kind, element.indexPath));
            break;
        }
    }
    CollectionReusableViewPtr view;
    auto& queue = reuseQueues_[key];
    if (!queue.empty()) {
        // Takes the view queued last. prepareForReuse runs before the attributes are applied and
        // before the data source sees the view.
        view = std::move(queue.back());
        queue.pop_back();
        view->prepareForReuse();
    } else {
        // Without attributes a new view starts with an empty frame and gets its geometry when it
        // is shown.
        view = (*factory)(attributes ? attributes->frame() : graphics::Rect{});
        if (!view) inconsistency("the class registered for " + key.identifier + " made no view");
        // Stamped once, when the view is made. It stays valid through reuse because a view goes
        // back to the queue of its own identifier.
        view->reuseIdentifier_ = key.identifier;
    }
    if (attributes) ViewAnimation::performWithoutAnimation([&] { applyAttributes(*view, *attributes); });
    return view;
}

void CollectionView::applyAttributes(CollectionReusableView& view, const CollectionViewLayoutAttributes& attributes) {
    // Clears what the last element left. A transform is set below only when it is not the
    // identity, so an old one would otherwise stay.
    if (!view.layer()->transform().isIdentity()) view.layer()->setTransform(Transform3D::identity());
    // Keeps the origin of the view's bounds and replaces only the size. Size and centre are used
    // instead of the frame, since a frame is not meaningful once a transform is set.
    graphics::Rect bounds = view.bounds();
    bounds.size = attributes.size();
    view.setBounds(bounds);
    view.setCenter(attributes.center());
    if (const Transform3D transform = attributes.transform3D(); !transform.isIdentity()) {
        if (transform.isAffine()) {
            view.setTransform(transform.affineTransform());
        } else {
            view.layer()->setTransform(transform);
        }
    }
    view.setAlpha(attributes.alpha());
    view.setHidden(attributes.isHidden());
    view.layer()->setZPosition(double(attributes.zIndex()));
    // Comes last, so that an override finds the geometry, alpha and hidden state already in place
    // and can build on them.
    view.applyLayoutAttributes(attributes);
}

// The category, kind and index path identify an element across passes; a view is kept as long as
// its key is still wanted.
CollectionView::ElementKey CollectionView::keyOf(const CollectionViewLayoutAttributes& attributes) {
    return {attributes.representedElementCategory(), attributes.representedElementKind(), attributes.indexPath()};
}

bool CollectionView::elementExists(const ElementKey& key) const {
    switch (key.category) {
    case CollectionElementCategory::Cell: return isValid(key.indexPath);
    case CollectionElementCategory::SupplementaryView:
        // Only the section is checked against the counts. The row of a supplementary view is the
        // layout's own numbering, so a header may exist in a section without items. The sign is
        // tested before the cast, which would turn -1 into a huge index.
        return key.indexPath.section >= 0 && std::size_t(key.indexPath.section) < counts().size() &&
               key.indexPath.row >= 0;
    case CollectionElementCategory::DecorationView: return true;
    }
    return false;
}

// ---- Right to left

// Worked out once per preparation rather than for every element.
void CollectionView::updateMirroring() {
    // Mirrors only if the layout asks for it and the view's direction is not the one the layout
    // was written for.
    flipsLayout_ = layout_->flipsHorizontallyInOppositeLayoutDirection() &&
                   effectiveUserInterfaceLayoutDirection() != layout_->developmentLayoutDirection();
    if (!flipsLayout_) return;
    const graphics::EdgeInsets inset = adjustedContentInset();
    // Content narrower than the visible area is mirrored within that area, so it starts at the
    // opposite edge: with a content width of 200 and 320 visible, an element from 0 to 50 appears
    // from 270 to 320.
    mirrorWidth_ = std::max(layout_->collectionViewContentSize().width, bounds().width() - inset.left - inset.right);
}

// Mirrors between layout and view coordinates. With a mirror width of 320, a rectangle from 10 to
// 60 goes to 260 to 310, and a second call brings it back, so it serves both directions. A null
// rectangle stays null.
graphics::Rect CollectionView::mirrored(const graphics::Rect& rect) const {
    if (rect.isNull()) return rect;
    const graphics::Rect standard = rect.standardized();
    return {{mirrorWidth() - standard.maxX(), standard.minY()}, standard.size};
}

CollectionViewLayoutAttributesPtr
CollectionView::fromLayout(const CollectionViewLayoutAttributesPtr& attributes) const {
    if (!attributes) return attributes;
    // A copy: a layout may change its own attributes in place when it is
    // prepared again, and the views must see that as a change.
    auto copy = attributes->copy();
    if (!flipsLayout()) return copy;
    // Moving the centre is enough, since the size is the same on both sides.
    const graphics::Point center = copy->center();
    copy->setCenter({mirrorWidth() - center.x, center.y});
    return copy;
}

// An offset marks the left edge of the visible area, so the visible width is taken off too. With a
// mirror width of 1000 and 320 visible, offset 0 becomes 680, and 680 becomes 0 again.
graphics::Point CollectionView::mirroredOffset(graphics::Point offset) const {
    return {mirrorWidth() - offset.x - bounds().width(), offset.y};
}

// ---- Data source and delegate

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    foundation::assertMainThread();
    dataSource_ = std::move(dataSource);
    // Counts, selection and views belong to the previous source, so everything is read again. The
    // source is held weakly; prepareLayoutIfNeeded notices when it goes away.
    reloadData();
}

std::weak_ptr<CollectionViewDelegate> CollectionView::delegate() const { return lockedCollectionDelegate(); }

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    foundation::assertMainThread();
    // The scroll view holds the only reference to the delegate, as its own delegate type;
    // lockedCollectionDelegate casts it back.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    linkLayout();
    // What the layout worked out may have come from the previous delegate's answers.
    layout_->invalidateLayout();
}

std::shared_ptr<CollectionViewDelegate> CollectionView::lockedCollectionDelegate() const {
    // Null if the delegate is gone or is not a collection view delegate, so callers must check the
    // result.
    return std::dynamic_pointer_cast<CollectionViewDelegate>(lockedDelegate());
}

// ---- Reuse

void CollectionView::registerClass(CollectionViewCellFactory factory, const std::string& identifier) {
    foundation::assertMainThread();
    // An empty factory removes the registration. A new one affects only views made from then on,
    // as dequeue hands out queued views first.
    if (factory) {
        cellFactories_[identifier] = std::move(factory);
    } else {
        cellFactories_.erase(identifier);
    }
}

void CollectionView::registerClass(CollectionReusableViewFactory factory, const std::string& elementKind,
                                   const std::string& identifier) {
    foundation::assertMainThread();
    // Supplementary views are registered under the kind and the identifier together, so one
    // identifier may stand for different classes in different kinds.
    if (factory) {
        supplementaryFactories_[{elementKind, identifier}] = std::move(factory);
    } else {
        supplementaryFactories_.erase({elementKind, identifier});
    }
}

// Throws if the identifier has no registered factory. The cell that comes back has the attributes
// of the index path applied, so the path should be the one the data source was asked about.
CollectionViewCellPtr CollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                             const IndexPath& indexPath) {
    foundation::assertMainThread();
    const auto registered = cellFactories_.find(identifier);
    if (registered == cellFactories_.end()) inconsistency(unregistered("UICollectionElementKindCell", identifier));
    const CollectionViewCellFactory& makeCell = registered->second;
    // Wraps the cell factory in the general type that dequeue takes. It refers to the registered
    // factory and is used only during this call.
    const CollectionReusableViewFactory factory =
        [&makeCell](const graphics::Rect& frame) -> CollectionReusableViewPtr { return makeCell(frame); };
    const ReuseKey key{CollectionElementCategory::Cell, std::string(), identifier};
    return std::static_pointer_cast<CollectionViewCell>(
        dequeue(key, &factory, {CollectionElementCategory::Cell, std::string(), indexPath}));
}

CollectionReusableViewPtr CollectionView::dequeueReusableSupplementaryViewOfKind(const std::string& elementKind,
                                                                                 const std::string& identifier,
                                                                                 const IndexPath& indexPath) {
    foundation::assertMainThread();
    // Looked up by kind and identifier, the same pair that registerClass stores.
    const auto registered = supplementaryFactories_.find({elementKind, identifier});
    if (registered == supplementaryFactories_.end()) inconsistency(unregistered(elementKind, identifier));
    return dequeue({CollectionElementCategory::SupplementaryView, elementKind, identifier}, &registered->second,
                   {CollectionElementCategory::SupplementaryView, elementKind, indexPath});
}

// ---- Data

void CollectionView::reloadData() {
    foundation::assertMainThread();
    linkLayout();
    // The counts are read again at the next use, not here, so several reloads in a row ask the
    // data source once.
    counts_.reset();
    needsReload_ = true;
    // Goes over a copy, because setSelected erases from selected_. The cells still shown lose
    // their selected look at once; the delegate is not told.
    for (const auto& path : std::vector<IndexPath>(selected_.begin(), selected_.end())) setSelected(path, false);
    // Does tell the delegate, unlike the deselection above. Forgetting the touch as well keeps its
    // later lifting from selecting an item of the new data.
    unhighlight();
    trackedTouch_.reset();
    auto context = layout_->makeInvalidationContext();
    context->invalidateEverything_ = true;
    context->invalidateDataSourceCounts_ = true;
    layout_->invalidateLayoutWithContext(*context);
    setNeedsLayout();
}

// Reads the data source at the first use and keeps the answer until a reload or a batch update.
// Through this, the sections and items stay the same during a pass.
const std::vector<int>& CollectionView::counts() const {
    if (!counts_) counts_ = countsFromDataSource();
    return *counts_;
}

std::vector<int> CollectionView::countsFromDataSource() const {
    const auto source = dataSource_.lock();
    if (!source) return {};
    // The data source may look at the collection view, not change it.
    auto& self = const_cast<CollectionView&>(*this);
    // A negative count is taken as zero, here for the sections and below for the items.
    std::vector<int> counts(std::size_t(std::max(source->numberOfSectionsInCollectionView(self), 0)));
    for (std::size_t section = 0; section < counts.size(); ++section)
        counts[section] = std::max(source->collectionViewNumberOfItemsInSection(self, int(section)), 0);
    return counts;
}

int CollectionView::numberOfSections() const { return int(counts().size()); }

int CollectionView::numberOfItemsInSection(int section) const {
    const auto& sections = counts();
    // A section out of range has no items, which lets isValid reject a bad section, negative ones
    // included, without a test of its own.
    if (section < 0 || std::size_t(section) >= sections.size()) return 0;
    return sections[std::size_t(section)];
}

bool CollectionView::isValid(const IndexPath& indexPath) const {
    return indexPath.row >= 0 && indexPath.row < numberOfItemsInSection(indexPath.section);
}

// ---- Elements

std::vector<CollectionViewCellPtr> CollectionView::visibleCells() const {
    std::vector<CollectionViewCellPtr> cells;
    for (const auto& [key, element] : visible_)
        if (key.category == CollectionElementCategory::Cell)
            cells.push_back(std::static_pointer_cast<CollectionViewCell>(element.view));
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> paths;
    for (const auto& [key, element] : visible_)
        if (key.category == CollectionElementCategory::Cell) paths.push_back(key.indexPath);
    return paths;
}

// Null for an item that is not on screen, even if it exists. Code that changes an item's state
// must therefore also keep that state somewhere else, as setSelected does.
CollectionViewCellPtr CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) const {
    const auto entry = visible_.find({CollectionElementCategory::Cell, std::string(), indexPath});
    return entry == visible_.end() ? nullptr : std::static_pointer_cast<CollectionViewCell>(entry->second.view);
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
    // Compares views by identity, so a cell that has gone back to the reuse queue has no index
    // path.
    for (const auto& [key, element] : visible_)
        if (element.view.get() == &cell) return key.indexPath;
    return std::nullopt;
}

// Finds the frontmost item under a point given in this view's coordinates. It asks the layout and
// not the views, so the answer does not depend on which cells have been made.
std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(graphics::Point point) {
    prepareLayoutIfNeeded();
    // The layout takes rectangles, so a small one stands for the point; the exact test on the
    // frame follows in the loop.
    const graphics::Rect probe{point, {1, 1}};
    std::optional<IndexPath> found;
    long front = 0;
    for (const auto& attributes : layout_->layoutAttributesForElementsInRect(flipsLayout() ? mirrored(probe) : probe)) {
        if (!attributes || attributes->representedElementCategory() != CollectionElementCategory::Cell) continue;
        const auto shown = fromLayout(attributes);
        if (shown->isHidden() || !shown->frame().containsPoint(point) || !isValid(shown->indexPath())) continue;
        // The highest z index wins, and among equals the one the layout lists last: of z indexes
        // 0, 2 and 2, the third item is found.
        if (found && shown->zIndex() < front) continue;
        found = shown->indexPath();
        front = shown->zIndex();
    }
    return found;
}

CollectionReusableViewPtr CollectionView::supplementaryViewForElementKind(const std::string& elementKind,
                                                                          const IndexPath& indexPath) const {
    const auto entry = visible_.find({CollectionElementCategory::SupplementaryView, elementKind, indexPath});
    return entry == visible_.end() ? nullptr : entry->second.view;
}

std::vector<CollectionReusableViewPtr>
CollectionView::visibleSupplementaryViewsOfKind(const std::string& elementKind) const {
    std::vector<CollectionReusableViewPtr> views;
    for (const auto& [key, element] : visible_)
        if (key.category == CollectionElementCategory::SupplementaryView && key.kind == elementKind)
            views.push_back(element.view);
    return views;
}

std::vector<IndexPath>
CollectionView::indexPathsForVisibleSupplementaryElementsOfKind(const std::string& elementKind) const {
    std::vector<IndexPath> paths;
    for (const auto& [key, element] : visible_)
        if (key.category == CollectionElementCategory::SupplementaryView && key.kind == elementKind)
            paths.push_back(key.indexPath);
    return paths;
}

CollectionViewLayoutAttributesPtr CollectionView::layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) {
    prepareLayoutIfNeeded();
    // A copy in this view's coordinates, so the caller may change it without changing the layout.
    // Null if the layout has none.
    return fromLayout(layout_->layoutAttributesForItemAtIndexPath(indexPath));
}

CollectionViewLayoutAttributesPtr
CollectionView::layoutAttributesForSupplementaryElementOfKind(const std::string& kind, const IndexPath& indexPath) {
    prepareLayoutIfNeeded();
    return fromLayout(layout_->layoutAttributesForSupplementaryViewOfKind(kind, indexPath));
}

// ---- Selection

void CollectionView::setAllowsSelection(bool allows) {
    foundation::assertMainThread();
    allowsSelection_ = allows;
    if (allows) return;
    unhighlight();
    // Clearing works although selection is already off, because selectItemAtIndexPath handles a
    // missing path before it looks at allowsSelection_.
    selectItemAtIndexPath(std::nullopt, false, CollectionViewScrollPositionNone);
}

void CollectionView::setAllowsMultipleSelection(bool allows) {
    foundation::assertMainThread();
    allowsMultipleSelection_ = allows;
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
    return {selected_.begin(), selected_.end()};
}

// Selects from code, without telling the delegate; touches go through selectByTouch. A missing
// path clears the selection, and an item that does not exist is ignored.
void CollectionView::selectItemAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                                           unsigned scrollPosition) {
    foundation::assertMainThread();
    if (!indexPath) {
        for (const auto& path : indexPathsForSelectedItems()) setSelected(path, false);
        return;
    }
    if (!allowsSelection_ || !isValid(*indexPath)) return;
    // With single selection the others go first. The item itself is left out, so that selecting it
    // again does not switch its cell off and on.
    if (!allowsMultipleSelection_)
        for (const auto& path : indexPathsForSelectedItems())
            if (path != *indexPath) setSelected(path, false);
    setSelected(*indexPath, true);
    if (scrollPosition != CollectionViewScrollPositionNone)
        scrollToItemAtIndexPath(*indexPath, scrollPosition, animated);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& indexPath, bool /*animated*/) {
    foundation::assertMainThread();
    setSelected(indexPath, false);
}

// The one place that changes a single item's selection. The set is what counts; the cell is
// updated only if it is shown, and others get the state in showElement.
void CollectionView::setSelected(const IndexPath& indexPath, bool selected) {
    if (selected) {
        selected_.insert(indexPath);
    } else {
        selected_.erase(indexPath);
    }
    if (const auto cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(selected);
}

// ---- Touches

void CollectionView::touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) {
    // Follows one touch at a time. A touch that has already gone beyond a tap's distance when it
    // arrives is scrolling and highlights nothing.
    if (!trackedTouch_.lock() && !touches.empty() && allowsSelection_ && !isDrag(*touches.front())) {
        const auto& touch = touches.front();
        if (const auto path = indexPathForItemAtPoint(touch->locationInView(this))) {
            const auto delegate = lockedCollectionDelegate();
            // If the delegate refuses the highlight, the touch is not followed, so lifting it will
            // not select the item either.
            if (!delegate || delegate->collectionViewShouldHighlightItemAtIndexPath(*this, *path)) {
                trackedTouch_ = touch;
                unhighlight();
                highlight(*path);
            }
        }
    }
    ScrollView::touchesBegan(touches, event);
}

void CollectionView::touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& event) {
    // Called for its effect only: it drops the highlight once the finger has moved too far for a
    // tap.
    trackedTapIn(touches);
    ScrollView::touchesMoved(touches, event);
}

void CollectionView::touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) {
    if (const auto tracked = trackedTapIn(touches)) {
        trackedTouch_.reset();
        // The item is looked up again where the finger is lifted, since the content may have
        // changed under it. Only the item that was highlighted is selected.
        const auto lifted = indexPathForItemAtPoint(tracked->locationInView(this));
        if (highlighted_ && lifted == highlighted_) {
            selectByTouch(*highlighted_);
        } else {
            unhighlight();
        }
    }
    ScrollView::touchesEnded(touches, event);
}

void CollectionView::touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event) {
    // A cancelled touch takes back the highlight without selecting, and only if it is the one
    // being followed.
    const auto tracked = trackedTouch_.lock();
    if (tracked && std::find(touches.begin(), touches.end(), tracked) != touches.end()) {
        trackedTouch_.reset();
        unhighlight();
    }
    ScrollView::touchesCancelled(touches, event);
}

// Returns the followed touch if it is among these and may still be a tap. If it has become a drag,
// the touch is forgotten, so moving back to the start does not revive it.
std::shared_ptr<Touch> CollectionView::trackedTapIn(const TouchList& touches) {
    const auto tracked = trackedTouch_.lock();
    if (!tracked || std::find(touches.begin(), touches.end(), tracked) == touches.end()) return nullptr;
    if (!isDrag(*tracked)) return tracked;
    trackedTouch_.reset();
    unhighlight();
    return nullptr;
}

void CollectionView::highlight(const IndexPath& indexPath) {
    // Set before the callbacks, and whether or not a cell is shown; showElement reads it for a
    // cell that appears later.
    highlighted_ = indexPath;
    if (const auto cell = cellForItemAtIndexPath(indexPath)) cell->setHighlighted(true);
    if (const auto delegate = lockedCollectionDelegate())
        delegate->collectionViewDidHighlightItemAtIndexPath(*this, indexPath);
}

void CollectionView::unhighlight() {
    if (!highlighted_) return;
    // Copied and cleared before the cell and the delegate are called, so that a nested call finds
    // nothing to do and the delegate hears of it once.
    const IndexPath path = *highlighted_;
    highlighted_.reset();
    if (const auto cell = cellForItemAtIndexPath(path)) cell->setHighlighted(false);
    if (const auto delegate = lockedCollectionDelegate())
        delegate->collectionViewDidUnhighlightItemAtIndexPath(*this, path);
}

// A lifted finger: should select (or deselect), unhighlight, then the
// change and the delegate's did select (did deselect).
void CollectionView::selectByTouch(const IndexPath& indexPath) {
    const auto delegate = lockedCollectionDelegate();
    // Only with multiple selection does a second tap deselect. With single selection, tapping the
    // selected item again goes through the selecting path below.
    if (allowsMultipleSelection_ && selected_.count(indexPath)) {
        const bool allowed = !delegate || delegate->collectionViewShouldDeselectItemAtIndexPath(*this, indexPath);
        unhighlight();
        if (!allowed) return;
        setSelected(indexPath, false);
        if (delegate) delegate->collectionViewDidDeselectItemAtIndexPath(*this, indexPath);
        return;
    }
    const bool allowed = !delegate || delegate->collectionViewShouldSelectItemAtIndexPath(*this, indexPath);
    unhighlight();
    if (!allowed) return;
    if (!allowsMultipleSelection_) {
        // Goes over a copy of the selection, as setSelected changes the set. Each item that gives
        // way is reported to the delegate, unlike in selectItemAtIndexPath.
        for (const auto& path : indexPathsForSelectedItems()) {
            if (path == indexPath) continue;
            setSelected(path, false);
            if (delegate) delegate->collectionViewDidDeselectItemAtIndexPath(*this, path);
        }
    }
    setSelected(indexPath, true);
    if (delegate) delegate->collectionViewDidSelectItemAtIndexPath(*this, indexPath);
}

// ---- Scrolling

void CollectionView::scrollToItemAtIndexPath(const IndexPath& indexPath, unsigned scrollPosition, bool animated) {
    foundation::assertMainThread();
    constexpr AxisPositions vertical{CollectionViewScrollPositionTop, CollectionViewScrollPositionCenteredVertically,
                                     CollectionViewScrollPositionBottom};
    constexpr AxisPositions horizontal{CollectionViewScrollPositionLeft,
                                       CollectionViewScrollPositionCenteredHorizontally,
                                       CollectionViewScrollPositionRight};
    // Counts the positions named on one axis. Top with left is fine, as they lie on different
    // axes; top with bottom gives two on one axis and throws.
    const auto onAxis = [scrollPosition](AxisPositions names) {
        return std::popcount(scrollPosition & (names.first | names.centered | names.last));
    };
    if (onAxis(vertical) > 1 || onAxis(horizontal) > 1)
        invalidArgument("a scroll position may name one vertical and one horizontal position at most");
    if (!isValid(indexPath)) invalidArgument("attempt to scroll to invalid index path: " + indexPath.description());
    prepareLayoutIfNeeded();
    // The limits of the offset read below depend on the content size, which may be out of date if
    // the layout was only now prepared.
    updateContentSize();
    const auto attributes = layoutAttributesForItemAtIndexPath(indexPath);
    if (!attributes) return;
    const graphics::Rect frame = attributes->frame();
    const graphics::EdgeInsets inset = adjustedContentInset();
    const graphics::Size size = bounds().size;
    const graphics::Point current = contentOffset();
    const graphics::Point minimum = minimumContentOffset();
    const graphics::Point maximum = maximumContentOffset();
    const double x = scrolledTo(frame.minX(), frame.width(), current.x, size.width, inset.left, inset.right,
                                scrollPosition, horizontal);
    const double y = scrolledTo(frame.minY(), frame.height(), current.y, size.height, inset.top, inset.bottom,
                                scrollPosition, vertical);
    // Clamped, so that a position near an end cannot scroll past the content: an item in the last
    // row asked for at the top stops at the maximum offset.
    setContentOffset({std::clamp(x, minimum.x, maximum.x), std::clamp(y, minimum.y, maximum.y)}, animated);
}

graphics::Point CollectionView::targetContentOffsetForProposedContentOffset(graphics::Point proposed,
                                                                            graphics::Point velocity) {
    prepareLayoutIfNeeded();
    if (!flipsLayout())
        return finiteOr(layout_->targetContentOffsetForProposedContentOffset(proposed, velocity), proposed);
    // Mirrored on the way in and back on the way out. The horizontal velocity changes its sign, as
    // a movement to the right is one to the left in the layout's coordinates.
    return finiteOr(mirroredOffset(layout_->targetContentOffsetForProposedContentOffset(mirroredOffset(proposed),
                                                                                        {-velocity.x, velocity.y})),
                    proposed);
}

// ---- Updates

void CollectionView::performBatchUpdates(const std::function<void()>& updates,
                                         std::function<void(bool finished)> completion) {
    foundation::assertMainThread();
    // Nested calls share one update. Only the outermost creates it, and only the outermost ends
    // it.
    if (updateDepth_ == 0) pendingUpdate_.emplace();
    ++updateDepth_;
    try {
        if (updates) updates();
    } catch (...) {
        // When the outermost call fails, its recorded changes and completions are dropped and
        // nothing is applied. An inner failure lowers the depth and passes the exception on.
        if (--updateDepth_ == 0) {
            pendingUpdate_.reset();
            pendingCompletions_.clear();
        }
        throw;
    }
    // Added after the block has run, so the completions of nested calls come before that of the
    // call around them.
    if (completion) pendingCompletions_.push_back(std::move(completion));
    if (--updateDepth_ > 0) return;
    endUpdates();
}

// Records a change in the open batch, or opens one for it alone. A single insert outside
// performBatchUpdates is thus checked and animated in the same way.
void CollectionView::recordUpdate(const std::function<void(CollectionViewUpdate&)>& change) {
    foundation::assertMainThread();
    if (updateDepth_ > 0) return change(*pendingUpdate_);
    performBatchUpdates([&] { change(*pendingUpdate_); });
}

void CollectionView::insertSections(const std::set<int>& sections) {
    // The change runs before recordUpdate returns, so capturing the argument by reference is
    // enough. The other edits below work the same way.
    recordUpdate([&](CollectionViewUpdate& update) { update.insertSections(sections); });
}

void CollectionView::deleteSections(const std::set<int>& sections) {
    recordUpdate([&](CollectionViewUpdate& update) { update.deleteSections(sections); });
}

void CollectionView::reloadSections(const std::set<int>& sections) {
    recordUpdate([&](CollectionViewUpdate& update) { update.reloadSections(sections); });
}

void CollectionView::moveSection(int section, int newSection) {
    recordUpdate([&](CollectionViewUpdate& update) { update.moveSection(section, newSection); });
}

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
    recordUpdate([&](CollectionViewUpdate& update) { update.insertItemsAtIndexPaths(indexPaths); });
}

void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
    recordUpdate([&](CollectionViewUpdate& update) { update.deleteItemsAtIndexPaths(indexPaths); });
}

void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
    recordUpdate([&](CollectionViewUpdate& update) { update.reloadItemsAtIndexPaths(indexPaths); });
}

void CollectionView::moveItemAtIndexPath(const IndexPath& indexPath, const IndexPath& newIndexPath) {
    recordUpdate([&](CollectionViewUpdate& update) { update.moveItemAtIndexPath(indexPath, newIndexPath); });
}

void CollectionView::endUpdates() {
    // Taken out of the members before any outside code runs, so that a callback may begin a batch
    // of its own.
    const CollectionViewUpdate update = std::move(*pendingUpdate_);
    pendingUpdate_.reset();
    auto completions = std::move(pendingCompletions_);
    pendingCompletions_.clear();
    linkLayout();
    if (!counts_) {
        // Nothing was read yet, so nothing is shown that could move.
        reloadData();
    } else {
        // The data source must already show the changed data at this point. counts_ still holds
        // the numbers from before, and the two are checked against the recorded edits: 5 items
        // with one inserted and two deleted must now be 4.
        std::vector<int> after = countsFromDataSource();
        std::optional<CollectionViewUpdate::Mapping> mapping;
        try {
            mapping = update.resolve(*counts_, after);
        } catch (...) {
            // If the edits do not explain the new counts, the views cannot be matched to items, so
            // everything is reloaded before the error goes to the caller.
            reloadData();
            throw;
        }
        counts_ = std::move(after);
        // The views get their new index paths before the layout is prepared again, so the next
        // pass finds them under their new keys and moves them instead of making others.
        applyMapping(*mapping);
        auto context = layout_->makeInvalidationContext();
        context->invalidateDataSourceCounts_ = true;
        layout_->invalidateLayoutWithContext(*context);
    }
    ViewAnimation::animateWithDuration(
        kUpdateAnimationDuration,
        [this] {
            // Laid out twice: settling needs the new content size, and a moved offset may bring
            // other elements into view.
            layoutIfNeeded();
            settleContentOffset();
            layoutIfNeeded();
        },
        [completions = std::move(completions)](bool finished) {
            for (const auto& completion : completions) completion(finished);
        });
}

// The selection, the highlight and the views follow their items; views of
// deleted and reloaded elements go.
void CollectionView::applyMapping(const CollectionViewUpdate::Mapping& mapping) {
    // Built as a new set, since changing paths in place could make one item's new path collide
    // with another's old one. When item 0 is deleted, a selected item 2 becomes 1.
    std::set<IndexPath> selected;
    for (const auto& path : selected_)
        if (const auto moved = mapping.newIndexPath(path)) selected.insert(*moved);
    selected_ = std::move(selected);
    if (highlighted_) {
        if (const auto moved = mapping.newIndexPath(*highlighted_)) {
            highlighted_ = moved;
        } else {
            // visible_ still has its old keys here, so the old path finds the right cell to switch
            // off.
            unhighlight();
            trackedTouch_.reset();
        }
    }
    std::map<ElementKey, Element> kept;
    std::vector<std::pair<ElementKey, Element>> leaving;
    for (auto& [key, element] : visible_) {
        std::optional<IndexPath> moved;
        if (key.category == CollectionElementCategory::Cell) {
            moved = mapping.newIndexPath(key.indexPath);
        } else if (const auto section = mapping.newSection(key.indexPath.section)) {
            moved = IndexPath{*section, key.indexPath.row};
        }
        ElementKey newKey = key;
        if (moved) newKey.indexPath = *moved;
        // An element without a new place leaves, as does one whose new key is taken already. It
        // leaves under its old key, the one the delegate knows it by.
        if (!moved || !kept.emplace(newKey, element).second) leaving.emplace_back(key, std::move(element));
    }
    visible_ = std::move(kept);
    // Runs after visible_ is complete again, because the delegate may look at the visible elements
    // from its callback.
    for (const auto& [key, element] : leaving) endDisplaying(key, element);
}

// Where the layout wants the content after a change of the layout or the
// data, within the content; a finger on the content keeps it.
void CollectionView::settleContentOffset() {
    if (isTracking()) return;
    const graphics::Point offset = contentOffset();
    // The layout may propose another offset; one that is not finite leaves the offset as it was,
    // though it is still clamped. That matters when content shrinks: at offset 900 with a new
    // maximum of 600, the view settles at 600.
    const graphics::Point target = finiteOr(
        flipsLayout() ? mirroredOffset(layout_->targetContentOffsetForProposedContentOffset(mirroredOffset(offset)))
                      : layout_->targetContentOffsetForProposedContentOffset(offset),
        offset);
    const graphics::Point minimum = minimumContentOffset();
    const graphics::Point maximum = maximumContentOffset();
    const graphics::Point settled{std::clamp(target.x, minimum.x, maximum.x),
                                  std::clamp(target.y, minimum.y, maximum.y)};
    // Setting an equal offset is skipped, so a settled view starts no further scrolling or layout.
    if (settled != offset) setContentOffset(settled);
}

} // namespace ui
