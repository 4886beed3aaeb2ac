#pragma once

#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Animation/TimingFunction.h"
#include "Platform/UI/Lists/ScrollAxisMotion.h"
#include "Platform/UI/Lists/ScrollViewDelegate.h"
#include "Platform/UI/Views/View.h"

#include <cstdint>
#include <memory>

namespace foundation {
class Timer;
}

namespace ui {

class PanGestureRecognizer;
class PinchGestureRecognizer;
class ScrollViewDelayedTouchesGestureRecognizer;
class ScrollViewPanGestureRecognizer;
class ScrollViewPinchGestureRecognizer;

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
// Changing the offset marks the view for layout (subclasses tile their
// content in layoutSubviews) and tells the delegate scrollViewDidScroll.
// A refresh control among the subviews stands RefreshControl::Height tall
// just above the content's top and hears, at every offset change, how far
// the content is pulled down past its resting top.
//
// Dragging. A touch-down stops any movement where the content stands. The
// pan recognizer it owns begins (only while scrolling is enabled) when the
// content can move along the way the finger goes; the content then follows
// the finger from there on (the recognizer's first 10 points are not
// applied). Beyond an edge, with bounces, the content goes a diminishing
// share of the way: a finger x points past the edge puts it
// (1 − 1/(x·RubberBandCoefficient/d + 1))·d past it, d being the bounds'
// size along that axis; without bounces it stops at the edge. An axis moves
// when the content (with its inset) exceeds the bounds along it, or always
// bounces.
//
// Lifting. The delegate hears scrollViewWillEndDragging with the velocity
// (points per millisecond, positive as the offset grows) and where the
// content would come to rest: offset + v·r/(1 − r) for the deceleration
// rate r (the velocity kept per millisecond), within range; with paging,
// the page (a bounds size, counted from offset 0) nearest that place, no
// farther than the pages on either side of the offset: a swipe turns a
// page when its speed would carry the content past half of it, a slow
// nudge springs back, and a finger that rested turns by distance alone.
// The delegate may move the target. The content then decelerates to it (ScrollAxisMotion:
// exponential decay, at ScrollViewDecelerationRateFast when paging),
// stepped by a timer on the clock at 60 Hz, with scrollViewDidScroll at
// every step; a fling whose projection lies beyond an edge runs past it
// and springs back, and content lifted beyond an edge springs back into
// range. Callbacks: will end dragging, did end dragging (will decelerate),
// will begin decelerating, did scroll …, did end decelerating. A touch-down
// during the deceleration stops it without did end decelerating (so does
// the platform); content left beyond an edge springs back when the finger
// lifts without dragging.
//
// Zooming. The delegate's viewForZoomingInScrollView is zoomed: the zoom
// scale becomes that view's transform (a scale about its anchor point,
// its frame's origin kept) and the content size its frame size. The pinch
// recognizer exists while the maximum zoom scale exceeds the minimum; it
// zooms keeping the content under the fingers' centre there, and moves it
// as the centre moves. With bouncesZoom a pinch may go beyond the limits,
// resisted as offsets are (in the logarithm of the scale, with ln 2 for
// d: never beyond twice the maximum or half the minimum); when it ends, the
// scale (and offset) springs back within 0.3 s with isZoomBouncing on.
// Callbacks: will begin zooming, then for each step did scroll (when the
// offset moved) and did zoom, then did end zooming (after the bounce).
// setZoomScale and zoomToRect clamp to the limits and keep the offset in
// range; animated, they run AnimationDuration with did scroll and did zoom
// at each step and did end zooming at the end.
//
// Indicators. While the content moves by touch (dragging, decelerating,
// zooming) and shows*ScrollIndicator is on for an axis it scrolls along,
// a bar IndicatorThickness wide stands IndicatorInset inside the edge of
// the bounds less scrollIndicatorInsets, its length the visible share of
// the content (at least MinimumIndicatorLength, shorter while bouncing).
// They fade out once the movement ends. They are subviews, as on the
// platform, made on the first scroll by touch and kept in front of the
// content (callers that enumerate subviews see them then).
class ScrollView : public View {
public:
    // Of animated offsets and zooms, and of the zoom's bounce back.
    static constexpr double AnimationDuration = 0.3;
    static constexpr double RubberBandCoefficient = 0.55;
    static constexpr double IndicatorThickness = 3;
    static constexpr double IndicatorInset = 2.5;
    static constexpr double MinimumIndicatorLength = 36;
    // How long a touch-down waits before the content sees it.
    static constexpr double ContentTouchDelay = 0.15;

    ScrollView();
    ~ScrollView() override;

    // ---- Content
    graphics::Size contentSize() const { return contentSize_; }
    void setContentSize(graphics::Size size);
    graphics::Point contentOffset() const { return bounds().origin; }
    // Also stops a deceleration or animation under way, where it is.
    void setContentOffset(graphics::Point offset);
    // Animated: moves to `offset` over 0.3 s (ease in and out) on the clock,
    // then tells the delegate scrollViewDidEndScrollingAnimation; nothing
    // happens (and nothing is told) when the content is there already.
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
    // Enables the pan recognizer; disabling it during a drag cancels the
    // drag (which ends as a lift without speed).
    void setScrollEnabled(bool enabled);
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    // Whether touches on the content wait to see whether they start a
    // scroll; true by default. On, a touch-down reaches the content (and
    // the view itself) only ContentTouchDelay seconds later, or when the
    // finger lifts sooner (a tap still works); a drag that begins a scroll
    // within the delay never reaches it. Off, the content gets touches at
    // once. Either way a scroll that begins cancels the touches the content
    // has.
    bool delaysContentTouches() const;
    void setDelaysContentTouches(bool delays);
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
    // OnDrag: a drag that begins makes the window's first responder resign
    // (which hides the keyboard). Interactive acts as None here.
    ScrollViewKeyboardDismissMode keyboardDismissMode() const { return keyboardDismissMode_; }
    void setKeyboardDismissMode(ScrollViewKeyboardDismissMode mode) { keyboardDismissMode_ = mode; }

    // ---- Indicators
    bool showsVerticalScrollIndicator() const { return showsVerticalScrollIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVerticalScrollIndicator_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontalScrollIndicator_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalScrollIndicator_ = shows; }
    graphics::EdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
    void setScrollIndicatorInsets(const graphics::EdgeInsets& insets) { scrollIndicatorInsets_ = insets; }
    // Shows the indicators of the axes the content scrolls along, as a
    // scroll does, then lets them fade as they do after one.
    void flashScrollIndicators();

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
    // What a tap on the status bar does, when scrollsToTop is on and the
    // delegate agrees: an animated move to the top, after which the
    // delegate hears scrollViewDidScrollToTop.
    void scrollToTop();

    // ---- Zooming
    double zoomScale() const { return zoomScale_; }
    // Clamped to the limits; zooms about the middle of the bounds. Nothing
    // happens without a view for zooming, nor for a scale that is not a
    // positive number once clamped.
    void setZoomScale(double scale);
    void setZoomScale(double scale, bool animated);
    double minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(double scale);
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale);
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool bounces) { bouncesZoom_ = bounces; }
    // Zooms so that `rect` (in the zooming view's coordinates) fills the
    // bounds as far as the limits allow, centred in them (within range).
    void zoomToRect(const graphics::Rect& rect, bool animated);

    // ---- Delegate and recognizers
    std::weak_ptr<ScrollViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer() const;
    // Present while zooming is possible (a maximum above the minimum).
    std::shared_ptr<PinchGestureRecognizer> pinchGestureRecognizer() const;

    void safeAreaInsetsDidChange() override;
    // The content does not see the unsafe margins its adjusted inset already
    // keeps it clear of: rows scrolled under the home indicator keep their
    // full height.
    graphics::EdgeInsets safeAreaInsetsForSubviews() const override;
    // Places the indicators; subclasses that override it call it.
    void layoutSubviews() override;
    void didAddSubview(const ViewPtr& subview) override;

protected:
    // The offsets the content rests within: from -inset.left/top to
    // contentSize - bounds + inset.right/bottom (never below the minimum).
    graphics::Point minimumContentOffset() const;
    graphics::Point maximumContentOffset() const;
    std::shared_ptr<ScrollViewDelegate> lockedDelegate() const { return delegate_.lock(); }
    // Where a drag that ended at `velocity` (points per millisecond) comes
    // to rest, given `proposed` (the projected or paged offset), before the
    // delegate's scrollViewWillEndDragging may move it. The base answers
    // `proposed`; a collection view asks its layout.
    virtual graphics::Point targetContentOffsetForProposedContentOffset(graphics::Point proposed,
                                                                        graphics::Point velocity);

private:
    friend class ScrollViewPanGestureRecognizer;
    friend class ScrollViewPinchGestureRecognizer;

    enum class MotionKind { None, Deceleration, ScrollAnimation, ScrollToTop, ZoomAnimation, ZoomSettle };
    // What moves the content on its own: a deceleration (one motion per
    // axis) or an animation of offset and scale (the offset following the
    // same eased fraction, which zooms about a fixed point).
    struct Motion {
        MotionKind kind = MotionKind::None;
        double start = 0;
        ScrollAxisMotion x;
        ScrollAxisMotion y;
        graphics::Point fromOffset;
        graphics::Point toOffset;
        double fromScale = 1;
        double toScale = 1;
        TimingFunction timing;
    };
    struct Range {
        graphics::Point minimum;
        graphics::Point maximum;
    };

    void updateAdjustedContentInset();
    graphics::EdgeInsets computeAdjustedContentInset() const;
    Range offsetRange() const;
    Range offsetRangeForContentSize(graphics::Size size) const;
    graphics::Point clampedOffset(graphics::Point offset, const Range& range) const;
    bool isOutOfRange() const;
    bool zoomIsOutOfRange() const;
    bool movesHorizontally() const;
    bool movesVertically() const;

    // ---- Moving the content
    // Sets the offset and tells the delegate (the base of every movement).
    void applyContentOffset(graphics::Point offset);
    // The offset after the content is dragged by `step`.
    graphics::Point draggedOffset(graphics::Point offset, graphics::Point step) const;

    // ---- Touches (from the recognizers)
    void touchDown();
    void touchesLifted();
    bool canPanAlong(graphics::Point translation) const;
    void handlePan();
    void panBegan();
    void panChanged();
    void panEnded(bool cancelled);
    // `mayMove` false: the content stays (a zoom is in charge of it).
    void endDragging(graphics::Point velocity, bool mayMove);
    graphics::Point contentVelocity() const;
    graphics::Point projectedOffset(graphics::Point velocity) const;
    graphics::Point pagedOffset(graphics::Point velocity) const;
    void handlePinch();
    void pinchBegan();
    void pinchChanged();
    void pinchEnded();
    void anchorPinch(View& zoomingView);
    void dismissKeyboard();

    // ---- Motions on the clock
    void startDeceleration(graphics::Point velocity, graphics::Point target, bool targetMoved);
    void startAnimation(MotionKind kind, graphics::Point offset, double scale, TimingFunctionName timing);
    void startMotionTimer();
    void stepMotion();
    void stepDeceleration(double elapsed);
    void stepAnimation(double elapsed);
    void finishMotion();
    // Stops what moves the content on its own, where it is, telling no one.
    void stopMotion();
    // Brings a zoom scale or offset beyond the limits back.
    void settleIntoRange();
    void settleZoom(View& zoomingView, graphics::Point focus);

    // ---- Zooming
    std::shared_ptr<View> zoomingView();
    void updatePinchRecognizer();
    // Gives the zooming view the scale (its frame's origin kept) and the
    // content size its frame size.
    void applyZoomScale(View& zoomingView, double scale);
    // The content point of `point` (zooming view coordinates) at `scale`.
    graphics::Point contentPointAtScale(View& zoomingView, graphics::Point point, double scale) const;
    // The offset that keeps `focus` (bounds-relative) over the same content at `scale`, within range.
    graphics::Point offsetZoomedAbout(View& zoomingView, graphics::Point focus, double scale) const;
    void zoomTo(View& zoomingView, double scale, graphics::Point offset, bool animated);
    double rubberBandedZoomScale(double scale) const;

    // ---- Indicators
    void showIndicators();
    void fadeIndicators();
    void placeIndicators();
    void placeIndicator(View& indicator, bool vertical, bool shown, bool otherShown) const;

    // ---- Refresh controls
    void updateRefreshControls();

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
    std::shared_ptr<ScrollViewPanGestureRecognizer> pan_;
    std::shared_ptr<ScrollViewPinchGestureRecognizer> pinch_;
    std::shared_ptr<ScrollViewDelayedTouchesGestureRecognizer> delayedTouches_;
    // The pan's translation at its last step (this view's coordinates).
    graphics::Point lastPanTranslation_;
    // The pinch: the scale it started from (over its own), the number of
    // fingers it was anchored with and the zooming view's point it holds.
    double pinchBaseScale_ = 1;
    std::size_t pinchTouches_ = 0;
    graphics::Point pinchAnchor_;
    // Where that point stays, relative to the bounds.
    graphics::Point pinchFocus_;
    Motion motion_;
    // Changes whenever a motion starts or stops, so that a step can tell
    // whether a delegate it called replaced its motion.
    std::uint64_t motionSerial_ = 0;
    std::shared_ptr<foundation::Timer> motionTimer_;
    ViewPtr verticalIndicator_;
    ViewPtr horizontalIndicator_;
};

} // namespace ui
