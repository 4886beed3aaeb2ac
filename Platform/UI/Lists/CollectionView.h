#pragma once

#include "Platform/UI/Lists/CollectionReusableView.h"
#include "Platform/UI/Lists/CollectionViewCell.h"
#include "Platform/UI/Lists/CollectionViewDataSource.h"
#include "Platform/UI/Lists/CollectionViewDelegate.h"
#include "Platform/UI/Lists/CollectionViewLayout.h"
#include "Platform/UI/Lists/CollectionViewUpdate.h"
#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Lists/ScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ui {

class Touch;

// Where scrolling to an item puts it, in the platform's bit values: at most
// one vertical and one horizontal position. None on an axis moves along it
// only as far as it takes to show the item.
enum CollectionViewScrollPosition : unsigned {
    CollectionViewScrollPositionNone = 0,
    CollectionViewScrollPositionTop = 1 << 0,
    CollectionViewScrollPositionCenteredVertically = 1 << 1,
    CollectionViewScrollPositionBottom = 1 << 2,
    CollectionViewScrollPositionLeft = 1 << 3,
    CollectionViewScrollPositionCenteredHorizontally = 1 << 4,
    CollectionViewScrollPositionRight = 1 << 5,
};

// A scroll view that shows items in sections, placed by a layout object.
//
// Only the elements whose layout attributes meet the bounds have views:
// cells from the data source, supplementary views from the data source,
// decoration views made from the classes the layout registered. Each view
// comes from the class registered under its reuse identifier; when its
// element leaves the bounds it goes to a queue for that identifier and is
// handed out again by the next dequeue, after prepareForReuse. Every
// layout pass (a scroll step, a resize, an invalidation) prepares the
// layout when it was invalidated and brings the views in line with the
// attributes of the visible rectangle.
//
// The data source's counts are read once per reload and kept; within
// performBatchUpdates they change only as the recorded updates say, which
// are checked against the data source's new counts.
//
// A tap on a cell highlights it while the finger is down and selects it on
// lifting (asking and telling the delegate). A finger that moves farther
// than a tap may (TapGestureRecognizer::MaximumMovement) selects nothing,
// also when the list does not scroll that way.
//
// Main thread only.
class CollectionView : public ScrollView {
public:
    // Throws foundation::Exception (InvalidArgumentException) without a layout.
    CollectionView(const graphics::Rect& frame, CollectionViewLayoutPtr layout);
    ~CollectionView() override;

    // ---- Layout
    const CollectionViewLayoutPtr& collectionViewLayout() const { return layout_; }
    // Nothing for nullptr. The views move to the new layout's attributes
    // (over 0.3 s when animated), and the content offset to its target for
    // the current one.
    void setCollectionViewLayout(CollectionViewLayoutPtr layout);
    void setCollectionViewLayout(CollectionViewLayoutPtr layout, bool animated);

    // ---- Data source and delegate
    std::weak_ptr<CollectionViewDataSource> dataSource() const { return dataSource_; }
    // Reloads.
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    // The scroll view's delegate, when it is a collection view delegate.
    std::weak_ptr<CollectionViewDelegate> delegate() const;
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

    // ---- Reuse
    // The class of the cells dequeued with `identifier` (nullptr forgets it).
    void registerClass(CollectionViewCellFactory factory, const std::string& identifier);
    template <class Cell>
    void registerClass(const std::string& identifier) {
        registerClass(
            CollectionViewCellFactory([](const graphics::Rect& frame) { return std::make_shared<Cell>(frame); }),
            identifier);
    }
    // The class of the supplementary views of `kind` dequeued with `identifier`.
    void registerClass(CollectionReusableViewFactory factory, const std::string& elementKind,
                       const std::string& identifier);
    template <class ReusableView>
    void registerClass(const std::string& elementKind, const std::string& identifier) {
        registerClass(CollectionReusableViewFactory(
                          [](const graphics::Rect& frame) { return std::make_shared<ReusableView>(frame); }),
                      elementKind, identifier);
    }
    // A cell of the class registered for `identifier`, from the queue
    // (after prepareForReuse) or new, with the layout's attributes for
    // `indexPath` applied. An identifier without a class throws
    // foundation::Exception (InternalInconsistencyException).
    CollectionViewCellPtr dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                 const IndexPath& indexPath);
    CollectionReusableViewPtr dequeueReusableSupplementaryViewOfKind(const std::string& elementKind,
                                                                     const std::string& identifier,
                                                                     const IndexPath& indexPath);

    // ---- Data
    // Reads the counts again, drops the selection and replaces every view
    // in the next layout pass.
    void reloadData();
    int numberOfSections() const;
    // 0 for a section that does not exist.
    int numberOfItemsInSection(int section) const;

    // ---- Elements (content coordinates)
    // In index path order.
    std::vector<CollectionViewCellPtr> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    // nullptr unless the item's cell is visible.
    CollectionViewCellPtr cellForItemAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    // The item whose frame holds `point`, the front one where they overlap.
    std::optional<IndexPath> indexPathForItemAtPoint(graphics::Point point);
    CollectionReusableViewPtr supplementaryViewForElementKind(const std::string& elementKind,
                                                              const IndexPath& indexPath) const;
    std::vector<CollectionReusableViewPtr> visibleSupplementaryViewsOfKind(const std::string& elementKind) const;
    std::vector<IndexPath> indexPathsForVisibleSupplementaryElementsOfKind(const std::string& elementKind) const;
    // As the views get them (mirrored where the layout is).
    CollectionViewLayoutAttributesPtr layoutAttributesForItemAtIndexPath(const IndexPath& indexPath);
    CollectionViewLayoutAttributesPtr layoutAttributesForSupplementaryElementOfKind(const std::string& kind,
                                                                                    const IndexPath& indexPath);

    // ---- Selection
    bool allowsSelection() const { return allowsSelection_; }
    // Turning it off drops the selection.
    void setAllowsSelection(bool allows);
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows);
    // In index path order.
    std::vector<IndexPath> indexPathsForSelectedItems() const;
    // Selects the item (dropping the others unless several may be
    // selected) and scrolls it to `scrollPosition` unless None; nullopt
    // drops the whole selection. Tells the delegate nothing; an item that
    // does not exist changes nothing.
    void selectItemAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated, unsigned scrollPosition);
    void deselectItemAtIndexPath(const IndexPath& indexPath, bool animated);

    // ---- Scrolling
    // An item that does not exist throws foundation::Exception
    // (InvalidArgumentException), as do two positions on one axis. The
    // offset stays within the content.
    void scrollToItemAtIndexPath(const IndexPath& indexPath, unsigned scrollPosition, bool animated);
    // Where a deceleration after a drag that ended at `velocity` (points
    // per millisecond) should come to rest when it would stop at
    // `proposed`: the layout's target, mirrored with the layout (a target
    // that is no number keeps `proposed`). For the end of a drag, before
    // the delegate's scrollViewWillEndDragging may move the target.
    graphics::Point targetContentOffsetForProposedContentOffset(graphics::Point proposed,
                                                                graphics::Point velocity) override;

    // ---- Updates
    // Runs `updates`, in which the data source changes and the calls below
    // record what changed; then checks the new counts against the
    // changes (throwing foundation::Exception, InternalInconsistencyException,
    // with the platform's sentences, after which the collection view
    // reloads), moves the selection and the views with their items, and
    // lays out over 0.3 s. `completion` runs when that has finished.
    // Nested calls join the outermost one; the calls below made outside
    // performBatchUpdates are a batch each.
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion = {});
    void insertSections(const std::set<int>& sections);
    void deleteSections(const std::set<int>& sections);
    void reloadSections(const std::set<int>& sections);
    void moveSection(int section, int newSection);
    void insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void moveItemAtIndexPath(const IndexPath& indexPath, const IndexPath& newIndexPath);

    // ---- View
    void layoutSubviews() override;
    // Invalidates the layout (its room changed).
    void adjustedContentInsetDidChange() override;
    void touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event) override;

private:
    friend class CollectionViewLayout;

    struct ElementKey {
        CollectionElementCategory category = CollectionElementCategory::Cell;
        std::string kind;
        IndexPath indexPath;
        auto operator<=>(const ElementKey&) const = default;
        bool operator==(const ElementKey&) const = default;
    };
    struct Element {
        CollectionReusableViewPtr view;
        // As applied to the view, and as the layout gave them.
        CollectionViewLayoutAttributesPtr attributes;
        CollectionViewLayoutAttributesPtr layoutAttributes;
    };
    struct ReuseKey {
        CollectionElementCategory category = CollectionElementCategory::Cell;
        std::string kind;
        std::string identifier;
        auto operator<=>(const ReuseKey&) const = default;
        bool operator==(const ReuseKey&) const = default;
    };

    static ElementKey keyOf(const CollectionViewLayoutAttributes& attributes);

    // ---- Layout
    void linkLayout();
    // The layout's invalidation reached the collection view.
    void layoutDidInvalidate(const CollectionViewLayoutInvalidationContext& context);
    void prepareLayoutIfNeeded();
    void updateContentSize();
    // One pass over the visible elements; true when a self-sizing view
    // invalidated the layout.
    bool updateVisibleElements();
    bool showElement(const ElementKey& key, const CollectionViewLayoutAttributesPtr& layoutAttributes);
    bool askPreferredAttributes(CollectionReusableView& view, const CollectionViewLayoutAttributes& layoutAttributes);
    CollectionReusableViewPtr makeView(const ElementKey& key);
    void endDisplaying(const ElementKey& key, const Element& element);
    void recycleAllElements();
    void recycle(const CollectionReusableViewPtr& view, const ReuseKey& key);
    CollectionReusableViewPtr dequeue(const ReuseKey& key, const CollectionReusableViewFactory* factory,
                                      const ElementKey& element);
    static void applyAttributes(CollectionReusableView& view, const CollectionViewLayoutAttributes& attributes);
    bool elementExists(const ElementKey& key) const;

    // ---- Right to left: the layout's rectangles mirrored across the
    // content width (or the room between the insets, when wider).
    void updateMirroring();
    bool flipsLayout() const { return flipsLayout_; }
    double mirrorWidth() const { return mirrorWidth_; }
    graphics::Rect mirrored(const graphics::Rect& rect) const;
    // A copy of the layout's attributes, mirrored where the layout is.
    CollectionViewLayoutAttributesPtr fromLayout(const CollectionViewLayoutAttributesPtr& attributes) const;
    graphics::Point mirroredOffset(graphics::Point offset) const;

    // ---- Data
    const std::vector<int>& counts() const;
    std::vector<int> countsFromDataSource() const;
    bool isValid(const IndexPath& indexPath) const;

    // ---- Selection and touches
    void highlight(const IndexPath& indexPath);
    void unhighlight();
    // The tracked touch among `touches`, while it may still be a tap; a
    // touch gone too far is let go of (and its item unhighlighted).
    std::shared_ptr<Touch> trackedTapIn(const TouchList& touches);
    void selectByTouch(const IndexPath& indexPath);
    void setSelected(const IndexPath& indexPath, bool selected);
    std::shared_ptr<CollectionViewDelegate> lockedCollectionDelegate() const;

    // ---- Updates
    void recordUpdate(const std::function<void(CollectionViewUpdate&)>& change);
    void endUpdates();
    void applyMapping(const CollectionViewUpdate::Mapping& mapping);
    void settleContentOffset();

    CollectionViewLayoutPtr layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::map<std::string, CollectionViewCellFactory> cellFactories_;
    std::map<std::pair<std::string, std::string>, CollectionReusableViewFactory> supplementaryFactories_;
    std::map<ReuseKey, std::vector<CollectionReusableViewPtr>> reuseQueues_;
    std::map<ElementKey, Element> visible_;
    // The attributes of the element being shown, for dequeues during it.
    const std::map<ElementKey, CollectionViewLayoutAttributesPtr>* shownAttributes_ = nullptr;

    mutable std::optional<std::vector<int>> counts_;
    bool needsReload_ = true;
    std::optional<graphics::Rect> preparedBounds_;
    bool flipsLayout_ = false;
    double mirrorWidth_ = 0;
    bool laying_ = false;

    std::set<IndexPath> selected_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    std::weak_ptr<Touch> trackedTouch_;
    std::optional<IndexPath> highlighted_;

    std::optional<CollectionViewUpdate> pendingUpdate_;
    int updateDepth_ = 0;
    std::vector<std::function<void(bool)>> pendingCompletions_;
};

using CollectionViewPtr = std::shared_ptr<CollectionView>;

} // namespace ui
