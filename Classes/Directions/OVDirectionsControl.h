#pragma once

#include "Classes/Directions/OVCollectionViewDirectionsLayout.h"
#include "Classes/Directions/OVCollectionViewDirectionsLayoutDelegate.h"
#include "Classes/Directions/OVDirectionsControlDelegate.h"
#include "Classes/Directions/OVDirectionsSlide.h"
#include "Classes/Directions/OVRoute.h"
#include "Platform/UI/Controls/PageControl.h"
#include "Platform/UI/Lists/CollectionView.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// Height of the strip's first frame and of the area where it takes touches.
inline constexpr double OVDDirectionsControlHeight = 120.0;
// Height of the page indicator under the cards.
inline constexpr double OVDPageControlHeight = 20.0;

// The strip of step cards shown over the map while a route is followed: one
// card per step, paged one step at a time, a page indicator under them and a
// dark band behind them whose height follows the card in view. The owner
// passes the route and the user's progress in, scrolls the strip to the
// step shown, and hears (as delegate) when the user has paged it by hand.
//
// Create with std::make_shared. Main thread only.
class OVDirectionsControl : public ui::View,
                            public ui::CollectionViewDelegate,
                            public ui::CollectionViewDataSource,
                            public OVCollectionViewDirectionsLayoutDelegate {
public:
    // How far each card reaches over its neighbours, and the strip's inset
    // from the control's sides.
    static constexpr double CardInset = 23;
    static constexpr double StripHeight = 300;
    // Below this opacity the strip takes no touches.
    static constexpr double TouchOpacityThreshold = 0.01;
    static constexpr const char* CellReuseIdentifier = "a";

    OVDirectionsControl();
    explicit OVDirectionsControl(const graphics::Rect& frame);

    std::weak_ptr<OVDirectionsControlDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDirectionsControlDelegate> delegate) { delegate_ = std::move(delegate); }

    const OVRoutePtr& route() const { return route_; }
    // Another route (by identity) rebuilds the strip on its first card;
    // none takes the strip and the indicator away. The delegate hears of
    // the band.
    void setRoute(const OVRoutePtr& route);

    long userStepIndex() const { return userStepIndex_; }
    double userStepPercentage() const { return userStepPercentage_; }
    // The user's card shows the distance left at `percentage`; every other
    // visible card its whole length.
    void setUserStepIndex(long index, double percentage);

    // The layout's band height; 0 without a route.
    double bannerHeight() const;
    // The scroll position in cards (fractional).
    double routeStepPercentage() const;
    // The card the strip rests on: routeStepPercentage rounded, 0 below.
    long routeStepIndex() const;
    void setRouteStepIndex(long index) { setRouteStepIndex(index, false); }
    // Scrolls to the card of `index` on the next main-queue turn (so a call
    // made during a layout pass or a scroll callback takes effect after it),
    // and moves the page indicator there. An index beyond either end rests
    // on the card at that end.
    void setRouteStepIndex(long index, bool animated);

    // None without a route.
    const ui::CollectionViewPtr& collectionView() const { return collectionView_; }
    const OVCollectionViewDirectionsLayoutPtr& layout() const { return layout_; }
    const std::shared_ptr<ui::PageControl>& pageControl() const { return pageControl_; }
    // The off-screen card that measures card heights; made on first use.
    const OVDirectionsSlidePtr& sizingCell();

    // ---- View
    void layoutSubviews() override;
    // The strip, for points in the top OVDDirectionsControlHeight points of
    // the safe area while the control is visible enough; none elsewhere, so
    // touches reach the map below.
    ui::ViewPtr hitTest(graphics::Point point, const ui::Event* event) override;
    // A new frame keeps the strip on its card.
    void setFrame(const graphics::Rect& frame) override;

    // ---- Data source
    int collectionViewNumberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
    ui::CollectionViewCellPtr collectionViewCellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                   const ui::IndexPath& indexPath) override;

    // ---- Scrolling
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    // Tells the delegate the strip came to rest.
    void updateStepIndex();

    // ---- Layout
    double collectionViewLayoutHeightForItemAtIndexPath(ui::CollectionView& collectionView,
                                                        OVCollectionViewDirectionsLayout& layout,
                                                        const ui::IndexPath& indexPath) override;
    void collectionViewLayoutBannerHeightDidChange(ui::CollectionView& collectionView,
                                                   OVCollectionViewDirectionsLayout& layout,
                                                   double bannerHeight) override;

private:
    void buildStrip();
    void removeStrip();
    void scrollToStep(long index, bool animated);
    bool isRightToLeft() const;

    std::weak_ptr<OVDirectionsControlDelegate> delegate_;
    OVRoutePtr route_;
    long userStepIndex_ = 0;
    double userStepPercentage_ = 0;
    ui::CollectionViewPtr collectionView_;
    OVCollectionViewDirectionsLayoutPtr layout_;
    OVDirectionsSlidePtr sizingCell_;
    std::shared_ptr<ui::PageControl> pageControl_;
};

using OVDirectionsControlPtr = std::shared_ptr<OVDirectionsControl>;
