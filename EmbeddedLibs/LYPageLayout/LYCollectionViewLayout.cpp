/*
 * Lays out one cell per section in two stages. prepareLayout runs setup, the full pass, when the
 * stored result is out of date, and then updateAttributes, the scroll pass, every time there is a
 * view. Both walk the sections in order with a fresh context and ask the delegate again for each
 * behaviour. The full pass fills attributesArray_ and contentSize_, which the query methods read;
 * the scroll pass changes the same attribute objects in place.
 */
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayout.h"

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewContext.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutDelegate.h"
#include "EmbeddedLibs/LYPageLayout/LYDefaultBehavior.h"
#include "EmbeddedLibs/LYPageLayout/ScrollViewLYAdditions.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Lists/CollectionView.h"

#include <algorithm>

LYCollectionViewLayout::LYCollectionViewLayout() : defaultBehavior_(std::make_shared<LYDefaultBehavior>()) {}

LYCollectionViewLayout::~LYCollectionViewLayout() = default;

void LYCollectionViewLayout::prepareLayout() {
    foundation::assertMainThread();
    ui::CollectionViewLayout::prepareLayout();
    const auto view = collectionView();
    if (!view) return;
    // A changed width or height forces a full pass, since behaviours may have derived sizes and
    // positions from the frame.
    if (view->frame().size != sizeAtSetup_) valid_ = false;
    // The scroll pass works on one entry per section: when the sections
    // changed without an invalidation reaching this layout (a reload
    // during the last full pass), lay them out again first.
    const bool countsAgree = std::size_t(view->numberOfSections()) == attributesArray_.size();
    if (!valid_ || !countsAgree) setup(view);
    // Needed after a full pass too: that pass gives some sections just a starting position, such
    // as y 0 for a floating one, and the scroll pass puts them where the current offset wants
    // them.
    updateAttributes(view);
}

graphics::Size LYCollectionViewLayout::collectionViewContentSize() const { return contentSize_; }

// Tests the frames as the last scroll pass left them. The result shares the layout's own attribute
// objects rather than copies, so a later scroll pass changes them for whoever still holds them.
std::vector<ui::CollectionViewLayoutAttributesPtr>
LYCollectionViewLayout::layoutAttributesForElementsInRect(const graphics::Rect& rect) const {
    const auto view = collectionView();
    if (!view || !view->delegate().lock()) return {};
    std::vector<ui::CollectionViewLayoutAttributesPtr> found;
    for (const auto& attributes : attributesArray_)
        if (attributes->frame().intersects(rect)) found.push_back(attributes);
    return found;
}

ui::CollectionViewLayoutAttributesPtr
LYCollectionViewLayout::layoutAttributesForItemAtIndexPath(const ui::IndexPath& indexPath) const {
    if (indexPath.section < 0 || std::size_t(indexPath.section) >= attributesArray_.size()) return nullptr;
    return attributesArray_[std::size_t(indexPath.section)];
}

bool LYCollectionViewLayout::shouldInvalidateLayoutForBoundsChange(const graphics::Rect& /*newBounds*/) const {
    return true;
}

// A plain bounds change leaves valid_ alone, which is what keeps a scroll step from measuring
// every section again.
void LYCollectionViewLayout::invalidateLayoutWithContext(const ui::CollectionViewLayoutInvalidationContext& context) {
    if (context.invalidateEverything() || context.invalidateDataSourceCounts()) valid_ = false;
    ui::CollectionViewLayout::invalidateLayoutWithContext(context);
}

// Each pass starts with the cursor at 0, 0, no previous behaviour and empty insets. Nothing the
// full pass left in its context reaches the scroll pass.
std::shared_ptr<LYCollectionViewContext>
LYCollectionViewLayout::makeContext(const std::shared_ptr<ui::CollectionView>& view) {
    auto context = std::make_shared<LYCollectionViewContext>();
    context->setCollectionView(view);
    context->setLayout(sharedSelf<LYCollectionViewLayout>());
    return context;
}

// Falls back to the default behaviour when there is no delegate, when it is of another type, or
// when it returns nullptr. This runs for every section in both passes, so it is called on each
// scroll step and the delegate's answer should be cheap and the same each time.
LYCollectionViewBehaviorPtr LYCollectionViewLayout::behaviorForSection(ui::CollectionView& view, int section) {
    LYCollectionViewBehaviorPtr behavior;
    if (auto delegate = std::dynamic_pointer_cast<LYCollectionViewLayoutDelegate>(view.delegate().lock()))
        behavior = delegate->collectionViewLayoutBehaviorForSectionAtIndex(view, *this, section);
    return behavior ? behavior : defaultBehavior_;
}

void LYCollectionViewLayout::setup(const std::shared_ptr<ui::CollectionView>& view) {
    const auto context = makeContext(view);
    std::vector<LYCollectionViewLayoutAttributesPtr> attributesArray;
    const int sections = view->numberOfSections();
    for (int section = 0; section < sections; ++section) {
        const auto behavior = behaviorForSection(*view, section);
        attributesArray.push_back(behavior->getAttributesForSection(section, *context));
        // Set after the section is placed, so that a behaviour sees its predecessor and not
        // itself; the grid relies on this to tell its first cell from the following ones.
        context->setPreviousBehavior(behavior);
    }
    // Also without sections, so that a page that lost its fixed sections
    // gives their share of the insets back.
    setLYScrollIndicatorInsets(*view, context->scrollIndicatorInsets());

    const graphics::Rect frame = view->frame();
    // Read back after the call above, so the minimum height takes account of the insets this pass
    // asked for. With a frame height of 800 and insets of 64 and 34, the content is at least 702
    // tall.
    const graphics::EdgeInsets insets = view->scrollIndicatorInsets();
    contentSize_ = {frame.size.width, std::max(context->y(), frame.size.height - insets.top - insets.bottom)};
    // Until here attributesArray_ keeps the previous pass's entries, because the delegate calls in
    // the loop can lead to a reload.
    attributesArray_ = std::move(attributesArray);
    sizeAtSetup_ = frame.size;
    valid_ = true;
}

// Insets or a cursor that a behaviour sets on this context are dropped at the end; only setup
// carries them over to the view and the content size.
void LYCollectionViewLayout::updateAttributes(const std::shared_ptr<ui::CollectionView>& view) {
    const auto context = makeContext(view);
    // A reload during the full pass just run may have changed the count
    // again; the collection view prepares the layout once more for it.
    const std::size_t sections = std::min(std::size_t(view->numberOfSections()), attributesArray_.size());
    for (std::size_t section = 0; section < sections; ++section) {
        const auto behavior = behaviorForSection(*view, int(section));
        behavior->updateAttributes(*attributesArray_[section], int(section), *context);
        context->setPreviousBehavior(behavior);
    }
}
