#pragma once

#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Lists/ScrollViewDelegate.h"
#include "Platform/UI/Views/View.h"

#include <memory>

namespace ui {

// How the safe area adds to a scroll view's content inset.
enum class ScrollViewContentInsetAdjustmentBehavior {
    // As ScrollableAxes, but the vertical axis always adjusts.
    Automatic = 0,
    // Each axis adjusts when the content scrolls along it (or always bounces).
    ScrollableAxes = 1,
    Never = 2,
    Always = 3,
};

enum class ScrollViewKeyboardDismissMode { None = 0, OnDrag = 1, Interactive = 2 };

// Fractions of the velocity kept per millisecond while decelerating.
inline constexpr double ScrollViewDecelerationRateNormal = 0.998;
inline constexpr double ScrollViewDecelerationRateFast = 0.99;

// A view whose bounds origin is the content offset: its subviews are the
// content, laid out in content coordinates, and moving the offset moves
// the window onto them. The offset stays within the content size plus the
// adjusted content inset, except while bouncing.
//
// Touches pan the content (a pan gesture recognizer it owns); on lifting
// with speed the content decelerates exponentially on the run loop's clock
// (with paging, to the nearest page), and springs back into range when it
// was dragged beyond the edges. A pinch zooms the delegate's view for
// zooming within the minimum and maximum zoom scales: the zoom scale is
// that view's transform, and the content size follows its frame.
//
// Changing the offset marks the view for layout (subclasses tile their
// content in layoutSubviews) and tells the delegate scrollViewDidScroll.
class ScrollView : public View {
public:
    ScrollView();
    ~ScrollView() override;

    // ---- Content
    graphics::Size contentSize() const { return contentSize_; }
    void setContentSize(graphics::Size size);
    graphics::Point contentOffset() const { return bounds().origin; }
    void setContentOffset(graphics::Point offset);
    // Animated: moves to `offset` over 0.3 s on the clock, then tells the
    // delegate scrollViewDidEndScrollingAnimation.
    void setContentOffset(graphics::Point offset, bool animated);
    graphics::EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const graphics::EdgeInsets& inset);
    // The content inset plus the safe area as the adjustment behaviour says.
    graphics::EdgeInsets adjustedContentInset() const;
    ScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return adjustmentBehavior_; }
    void setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior behavior);
    // Called when adjustedContentInset changes; tells the delegate.
    virtual void adjustedContentInsetDidChange();

    // ---- Behaviour
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce);
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounce);
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrollsToTop) { scrollsToTop_ = scrollsToTop; }
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate) { decelerationRate_ = rate; }
    ScrollViewKeyboardDismissMode keyboardDismissMode() const { return keyboardDismissMode_; }
    void setKeyboardDismissMode(ScrollViewKeyboardDismissMode mode) { keyboardDismissMode_ = mode; }

    // ---- Indicators
    bool showsVerticalScrollIndicator() const { return showsVerticalScrollIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVerticalScrollIndicator_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontalScrollIndicator_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalScrollIndicator_ = shows; }
    graphics::EdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
    void setScrollIndicatorInsets(const graphics::EdgeInsets& insets) { scrollIndicatorInsets_ = insets; }

    // ---- State
    // A finger is down on the content.
    bool isTracking() const { return tracking_; }
    // The content follows a finger.
    bool isDragging() const { return dragging_; }
    // Moving on after the finger lifted (deceleration or bounce back).
    bool isDecelerating() const { return decelerating_; }
    bool isZooming() const { return zooming_; }
    bool isZoomBouncing() const { return zoomBouncing_; }

    // ---- Scrolling to
    // The least movement (animated or not) that shows `rect` (content
    // coordinates) within the bounds less the adjusted inset.
    void scrollRectToVisible(const graphics::Rect& rect, bool animated);
    // What a tap on the status bar does: to the top, when the delegate agrees.
    void scrollToTop();

    // ---- Zooming
    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double scale);
    void setZoomScale(double scale, bool animated);
    double minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(double scale);
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale);
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool bounces) { bouncesZoom_ = bounces; }
    // Zooms so that `rect` (in the zooming view's coordinates) fills the bounds.
    void zoomToRect(const graphics::Rect& rect, bool animated);

    // ---- Delegate and recognizers
    std::weak_ptr<ScrollViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<GestureRecognizer> panGestureRecognizer() const { return pan_; }
    // Present while zooming is possible (a maximum above the minimum).
    std::shared_ptr<GestureRecognizer> pinchGestureRecognizer() const { return pinch_; }

    void safeAreaInsetsDidChange() override;

protected:
    // The offsets the content rests within: from -inset.left/top to
    // contentSize - bounds + inset.right/bottom (never below the minimum).
    graphics::Point minimumContentOffset() const;
    graphics::Point maximumContentOffset() const;
    std::shared_ptr<ScrollViewDelegate> lockedDelegate() const { return delegate_.lock(); }

private:
    void updateAdjustedContentInset();
    graphics::EdgeInsets computeAdjustedContentInset() const;

    graphics::Size contentSize_;
    graphics::EdgeInsets contentInset_;
    graphics::EdgeInsets adjustedContentInset_;
    graphics::EdgeInsets scrollIndicatorInsets_;
    ScrollViewContentInsetAdjustmentBehavior adjustmentBehavior_ = ScrollViewContentInsetAdjustmentBehavior::Automatic;
    ScrollViewKeyboardDismissMode keyboardDismissMode_ = ScrollViewKeyboardDismissMode::None;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool pagingEnabled_ = false;
    bool scrollsToTop_ = true;
    bool showsVerticalScrollIndicator_ = true;
    bool showsHorizontalScrollIndicator_ = true;
    bool bouncesZoom_ = true;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool zooming_ = false;
    bool zoomBouncing_ = false;
    double decelerationRate_ = ScrollViewDecelerationRateNormal;
    double zoomScale_ = 1;
    double minimumZoomScale_ = 1;
    double maximumZoomScale_ = 1;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::shared_ptr<GestureRecognizer> pan_;
    std::shared_ptr<GestureRecognizer> pinch_;
};

} // namespace ui
