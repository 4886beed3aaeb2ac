/*
 * Shows a route's steps as a horizontally paged collection view and translates between scroll
 * offsets and step indexes. The collection view, its layout and the page indicator exist only
 * while a route is set, so most methods first test for them. The control is data source and
 * delegate of the collection view: it fills cards from the route, measures them with an off-screen
 * card, and passes scrolling and band changes on to its own delegate. Scrolling by index goes
 * through the main queue and lays out first, because offsets depend on the current card width.
 */
#include "Classes/Directions/OVDirectionsControl.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "controls/Categories/ViewRightToLeft.h"
#include "controls/Categories/ViewSafeAreaInsets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Given both to the layout and to each slide, so the two work from the same side margins.
constexpr graphics::EdgeInsets kCardInsets{0, OVDirectionsControl::CardInset, 0, OVDirectionsControl::CardInset};

} // namespace

OVDirectionsControl::OVDirectionsControl() : OVDirectionsControl(graphics::Rect{}) {}

// Builds no strip: that needs sharedSelf, which requires a shared_ptr to own the control already.
OVDirectionsControl::OVDirectionsControl(const graphics::Rect& frame) : ui::View(frame) {}

// ---- Route

void OVDirectionsControl::setRoute(const OVRoutePtr& route) {
    if (route == route_) return;
    route_ = route;
    // The old strip goes before the new one is built, and the delegate is told last, so a
    // bannerHeight() it reads belongs to the new route, or is 0 when there is none.
    removeStrip();
    if (route_) buildStrip();
    if (const auto delegate = delegate_.lock()) delegate->directionsControlBannerHeightDidChange(*this);
    setNeedsLayout();
}

void OVDirectionsControl::removeStrip() {
    if (collectionView_) {
        collectionView_->removeFromSuperview();
        // Detached before release, so that a collection view still held elsewhere makes no more
        // calls into this control.
        collectionView_->setDelegate({});
        collectionView_->setDataSource({});
        collectionView_.reset();
        layout_.reset();
    }
    if (pageControl_) {
        pageControl_->removeFromSuperview();
        pageControl_.reset();
    }
}

void OVDirectionsControl::buildStrip() {
    const auto self = sharedSelf<OVDirectionsControl>();
    layout_ = std::make_shared<OVCollectionViewDirectionsLayout>();
    collectionView_ =
        std::make_shared<ui::CollectionView>(graphics::Rect{0, 0, 100, OVDDirectionsControlHeight}, layout_);
    collectionView_->setBackgroundColor(graphics::Color::clear());
    collectionView_->setPagingEnabled(true);
    // Handed over as weak pointers: the control owns the collection view, and a strong pointer
    // back would keep both alive for good.
    collectionView_->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    collectionView_->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    // The strip is narrower than the control by CardInset on each side; without clipping, the
    // neighbouring cards can show in those margins.
    collectionView_->setClipsToBounds(false);
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->setShowsVerticalScrollIndicator(false);
    collectionView_->registerClass<OVDirectionsSlide>(CellReuseIdentifier);
    addSubview(collectionView_);

    pageControl_ = std::make_shared<ui::PageControl>(graphics::Rect{});
    pageControl_->setTranslatesAutoresizingMaskIntoConstraints(false);
    pageControl_->setNumberOfPages(static_cast<int>(route_->stepCount()));
    // The dots lie on the cards' dark band, the map screen sizing the control
    // to the band: white stands out from it, and from the others' grey.
    pageControl_->setCurrentPageIndicatorTintColor(graphics::Color::white());
    pageControl_->setPageIndicatorTintColor(graphics::Color::gray());
    addSubview(pageControl_);
    ui::LayoutConstraint::activateConstraints({
        pageControl_->leadingAnchor()->constraintEqualToAnchor(leadingAnchor()),
        pageControl_->trailingAnchor()->constraintEqualToAnchor(trailingAnchor()),
        pageControl_->bottomAnchor()->constraintEqualToAnchor(layoutMarginsGuide()->bottomAnchor()),
        pageControl_->heightAnchor()->constraintEqualToConstant(OVDPageControlHeight),
    });
}

// Both values are stored even without a strip. Only visible cards are updated here; the others
// pick the values up when the data source next configures them.
void OVDirectionsControl::setUserStepIndex(long index, double percentage) {
    userStepIndex_ = index;
    userStepPercentage_ = percentage;
    if (!collectionView_) return;
    for (const auto& cell : collectionView_->visibleCells()) {
        const auto slide = std::dynamic_pointer_cast<OVDirectionsSlide>(cell);
        const auto indexPath = collectionView_->indexPathForCell(*cell);
        if (!slide || !indexPath) continue;
        slide->setStepPercentage(indexPath->item() == userStepIndex_ ? userStepPercentage_ : 0);
    }
}

// ---- Position of the strip

double OVDirectionsControl::bannerHeight() const { return layout_ ? layout_->bannerHeight() : 0; }

bool OVDirectionsControl::isRightToLeft() const { return collectionView_ && OVIsRightToLeft(*collectionView_); }

// Right to left, the first step lies at the far end of the content, so the page is counted from
// there: with 5 cards of 300 points, an offset of 900 is page 3 from the left and step 4 - 3 = 1.
double OVDirectionsControl::routeStepPercentage() const {
    if (!collectionView_ || !layout_) return 0;
    const double page = collectionView_->contentOffset().x / layout_->itemWidth();
    if (!isRightToLeft()) return page;
    return static_cast<double>(collectionView_->numberOfItemsInSection(0) - 1) - page;
}

long OVDirectionsControl::routeStepIndex() const {
    const double page = routeStepPercentage();
    // Rounds to the nearest card, 1.4 to 1 and 1.5 to 2. A negative page, from pulling past the
    // first card, gives 0; the upper end is not limited here but in scrollToStep.
    return page > 0 ? std::lround(static_cast<float>(page)) : 0;
}

void OVDirectionsControl::setRouteStepIndex(long index, bool animated) {
    // The block keeps the control until it has run.
    const auto self = sharedSelf<OVDirectionsControl>();
    // The index is checked only when the block runs, against the route set by then.
    foundation::DispatchQueue::main()->async([self, index, animated] { self->scrollToStep(index, animated); });
}

void OVDirectionsControl::scrollToStep(long index, bool animated) {
    if (!collectionView_ || !layout_) return;
    // An index that names no card rests on the nearest one.
    const long count = collectionView_->numberOfItemsInSection(0);
    if (count == 0) return;
    index = std::clamp(index, 0L, count - 1);
    // The geometry of the cards as it stands now (a new route or size may
    // not have been laid out yet).
    layoutIfNeeded();
    // The control comes first, since its layoutSubviews sets the card width and the strip's frame
    // that this second pass uses.
    collectionView_->layoutIfNeeded();
    const double width = layout_->itemWidth();
    double x = static_cast<double>(index) * width;
    // Mirrors the offset, the inverse of routeStepPercentage: in content 1500 wide with cards of
    // 300, step 1 goes to 1500 - 300 - 300 = 900.
    if (isRightToLeft()) x = layout_->collectionViewContentSize().width - x - width;
    collectionView_->setContentOffset({x, 0}, animated);
    // Needs no check of its own, as the indicator is built and removed together with the
    // collection view. It changes at once, even when the scroll is animated.
    pageControl_->setCurrentPage(static_cast<int>(index));
}

const OVDirectionsSlidePtr& OVDirectionsControl::sizingCell() {
    if (!sizingCell_) sizingCell_ = std::make_shared<OVDirectionsSlide>();
    return sizingCell_;
}

// ---- View

void OVDirectionsControl::layoutSubviews() {
    ui::View::layoutSubviews();
    if (!collectionView_) return;
    layout_->setItemInsets(kCardInsets);
    // One page of scrolling is the strip's own width, so cards must match it: in a control 375
    // points wide without side safe-area insets, both come to 375 - 46 = 329.
    layout_->setItemWidth(safeBounds(*this).size.width - 2 * CardInset);
    layout_->setMaxItemHeight(StripHeight);
    const graphics::Rect area = bounds();
    collectionView_->setFrame({area.origin.x + CardInset, area.origin.y, area.size.width - 2 * CardInset, StripHeight});
}

ui::ViewPtr OVDirectionsControl::hitTest(graphics::Point point, const ui::Event*) {
    const graphics::Rect safe = safeBounds(*this);
    const graphics::Rect touchArea{safe.origin.x, safe.origin.y, safe.size.width, OVDDirectionsControlHeight};
    // Answers with the strip itself and never looks for a deeper view, so neither cards nor page
    // indicator are hit. Without a route this is null as well.
    if (touchArea.containsPoint(point) && alpha() > TouchOpacityThreshold) return collectionView_;
    return nullptr;
}

void OVDirectionsControl::setFrame(const graphics::Rect& frame) {
    const graphics::Rect previous = this->frame();
    ui::View::setFrame(frame);
    // The offset is in points and goes stale when the width changes: card 2 lies at 600 with cards
    // of 300 but at 800 with cards of 400. An unchanged frame starts no scroll.
    if (frame != previous) setRouteStepIndex(routeStepIndex(), true);
}

// ---- Data source

int OVDirectionsControl::collectionViewNumberOfItemsInSection(ui::CollectionView&, int) {
    return route_ ? static_cast<int>(route_->stepCount()) : 0;
}

ui::CollectionViewCellPtr OVDirectionsControl::collectionViewCellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                                    const ui::IndexPath& indexPath) {
    const auto cell = collectionView.dequeueReusableCellWithReuseIdentifier(CellReuseIdentifier, indexPath);
    const auto slide = std::dynamic_pointer_cast<OVDirectionsSlide>(cell);
    const int item = indexPath.item();
    // The cell is returned unfilled when the index no longer fits the route, rather than reading
    // past its steps.
    if (!slide || !route_ || item < 0 || static_cast<std::size_t>(item) >= route_->stepCount()) return cell;
    slide->setStep((*route_->steps())[static_cast<std::size_t>(item)],
                   item == userStepIndex_ ? userStepPercentage_ : 0);
    slide->setItemInsets(kCardInsets);
    return cell;
}

// ---- Scrolling

void OVDirectionsControl::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const auto delegate = delegate_.lock();
    if (!delegate) return;
    const auto pan = scrollView.panGestureRecognizer();
    // Scrolling set off by code while no pan is under way leaves the recognizer in Possible and is
    // reported as not the user's.
    const bool userInitiated = pan && pan->state() != ui::GestureRecognizerState::Possible;
    delegate->directionsControlDidScroll(*this, userInitiated);
}

void OVDirectionsControl::scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) {
    // If the strip still glides, the report waits for scrollViewDidEndDecelerating, so the
    // delegate does not get an index from mid-scroll.
    if (!willDecelerate) updateStepIndex();
}

void OVDirectionsControl::scrollViewDidEndDecelerating(ui::ScrollView&) { updateStepIndex(); }

void OVDirectionsControl::updateStepIndex() {
    // Leaves the page indicator alone; only scrollToStep moves it.
    if (const auto delegate = delegate_.lock()) delegate->directionsControlRouteStepIndexDidChange(*this);
}

// ---- Layout

double OVDirectionsControl::collectionViewLayoutHeightForItemAtIndexPath(ui::CollectionView&,
                                                                         OVCollectionViewDirectionsLayout& layout,
                                                                         const ui::IndexPath& indexPath) {
    const int item = indexPath.item();
    if (!route_ || item < 0 || static_cast<std::size_t>(item) >= route_->stepCount()) return 0;
    const auto& cell = sizingCell();
    // The one sizing card is refilled for each measurement, so nothing may rely on its content
    // between calls. The user's progress is not passed in.
    cell->setStep((*route_->steps())[static_cast<std::size_t>(item)]);
    // The width is fixed to the layout's card width and the height left open, so the result is the
    // height the step's content asks for.
    return cell->customSizeThatFits({layout.itemWidth(), std::numeric_limits<double>::max()}).height;
}

void OVDirectionsControl::collectionViewLayoutBannerHeightDidChange(ui::CollectionView&,
                                                                    OVCollectionViewDirectionsLayout&, double) {
    // The new height is not passed on; the delegate can read it from bannerHeight().
    if (const auto delegate = delegate_.lock()) delegate->directionsControlBannerHeightDidChange(*this);
}
