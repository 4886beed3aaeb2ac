#pragma once

#include "Classes/MapSurface/OVMapScrollViewAnimatorDelegate.h"
#include "Classes/MapSurface/OVMapScrollViewDelegate.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Gestures/GestureRecognizerDelegate.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class GestureRecognizer;
class LongPressGestureRecognizer;
class RotationGestureRecognizer;
class TapGestureRecognizer;
} // namespace ui

// The view in which the user pans, zooms and rotates a map surface.
//
// View tree, nothing clipped: this view → the holder (a square of the
// view's shorter side, centred, whose transform is the map's rotation) →
// the inner scroll view (the same square; it pans and pinch-zooms) → the
// content view, whose coordinates are map points. At zoom scale z one map
// point covers z screen points.
//
// The content insets let a rotated surface reach the edges of the whole
// view, not only of the square. Its own gestures: single tap (to the
// delegate), double tap (zoom in by 2), two-finger tap (zoom out by 2),
// rotation (accepted past 0.05 rad, snapped back to 0 below 0.17 rad),
// long press and two-finger press of 2 s (to the delegate). Moves to a
// rectangle run at once or through OVMapScrollViewAnimator. Main thread only.
class OVMapScrollView : public ui::View,
                        public ui::ScrollViewDelegate,
                        public ui::GestureRecognizerDelegate,
                        public OVMapScrollViewAnimatorDelegate {
public:
    static constexpr double kRotationAcceptance = 0.05;
    static constexpr double kRotationSnapBack = 0.17;
    static constexpr double kSnapBackDuration = 0.3;
    static constexpr double kZoomByFactorDuration = 0.5;
    static constexpr double kLongDoublePressDuration = 2.0;
    // Points kept between a kept marker and the edge of the room it is kept in.
    static constexpr double kKeptMarkerClearance = 6;

    static std::shared_ptr<OVMapScrollView> create(const graphics::Rect& frame, ui::ViewPtr contentView);
    ~OVMapScrollView() override;

    std::weak_ptr<OVMapScrollViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVMapScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const ui::ViewPtr& contentView() const { return contentView_; }
    // Puts `view` into the inner scroll view in place of the current one,
    // with the content size its frame size; the same view changes nothing.
    void setContentView(ui::ViewPtr view);

    // The largest zoom scale the next layout allows; 1 at first.
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale) { maximumZoomScale_ = scale; }
    // Points added to every content inset; 0 at first.
    double extraPadding() const { return extraPadding_; }
    void setExtraPadding(double padding) { extraPadding_ = padding; }
    // Room kept clear around the surface (points from each edge of the
    // view; none at first): the minimum zoom fits the surface within the
    // view less this room, a smaller surface rests centred in what is left,
    // and a larger one can be pushed until its edge meets that room, not the
    // view's edge. A surface shown whole stays whole when the room changes.
    const graphics::EdgeInsets& fitInsets() const { return fitInsets_; }
    void setFitInsets(const graphics::EdgeInsets& insets);
    // Of the fit insets, the room kept for markers at the surface's edges
    // (none at first). A close-up keeps its own margin around what it keeps
    // instead, so it is framed in closeUpRoom(), which leaves this out.
    const graphics::EdgeInsets& markerRoom() const { return markerRoom_; }
    void setMarkerRoom(const graphics::EdgeInsets& room);
    // Asks the next layout with a content view to zoom out to the whole surface; on at first.
    // A view that changes size while it shows the whole surface (at the
    // fit of its size before) asks for it too, so that it shows the whole
    // surface at its new size.
    bool wantsDisplayFullMap() const { return wantsDisplayFullMap_; }
    void setWantsDisplayFullMap(bool wants) { wantsDisplayFullMap_ = wants; }
    // Room covered by views over the map (a sheet), points from each edge
    // of the view; none at first. The surface is fitted as without it, but
    // may also be pushed clear of it, and of the marker room beyond it,
    // resting where it was until something moves it.
    const graphics::EdgeInsets& coveredInsets() const { return coveredInsets_; }
    void setCoveredInsets(const graphics::EdgeInsets& insets);
    // A map point kept in view (a selected marker); none at first. Whenever
    // the covered room or the fit insets change, or the view changes size,
    // the next layout moves the map by the least at the zoom shown that
    // brings the marker at the point into the room its controls, the covered
    // room and the safe area leave, unless a gesture or a move is under way.
    // `reach` is how far the marker reaches around its point (in this view's
    // points; none: the marker room): it stands a few points clear of that
    // room's edges, with at least the marker room on each side; a marker
    // larger than the room is centred in it. Setting it moves nothing.
    const std::optional<graphics::Point>& pointKeptInView() const { return pointKeptInView_; }
    void setPointKeptInView(std::optional<graphics::Point> point,
                            std::optional<graphics::EdgeInsets> reach = std::nullopt);
    // Where a kept point is kept, in the view's coordinates: framingRoom()
    // less the covered room and the marker room beyond it.
    graphics::Rect keptRoom() const;
    // Brings the kept point's marker back into view as a change of room
    // does, once the move under way has ended: after a move that shows
    // something else while the marker is chosen. Nothing without one.
    void bringKeptPointBack();

    double zoomScale() const;
    // The scale by the zoom combined with the rotation.
    graphics::AffineTransform contentTransform() const;
    // The box (map points) around the view's possibly rotated area, grown
    // by the inner scroll view's left and top content insets, each taken
    // from screen points to map points at the current zoom.
    graphics::Rect visibleRect() const;

    // Shows `rect` (map points) at `rotation` (radians), zooming no further
    // than `maximumZoomScale`: at once when `duration` ≤ 0 (the delegate
    // and `completion` are told before it returns), else animated. Until a
    // gesture or another move replaces it, the rectangle stays framed: when
    // the view's safe area changes size under it (step cards or a sheet
    // coming or going), the move is fitted to the new area, within the time
    // it has left.
    void scrollToRect(const graphics::Rect& rect, double rotation, double maximumZoomScale, double duration,
                      std::function<void()> completion);
    void scrollToRect(const graphics::Rect& rect, double rotation, double maximumZoomScale, double duration);
    void scrollToRect(const graphics::Rect& rect, double rotation, double duration);
    // How close scrollToRectInRoom comes to a target that the room shows
    // small: to at least `minimumZoomScale`, cutting into the target's edges,
    // as long as `kept` (map points, a box in the axes the move turns the
    // map to: a step's is a square there) with `keptMargin` points around it
    // still fits the room, the box's longer side in the room's shorter. What
    // is kept stays in the room: where the whole surface's fit is too close
    // for that (a long step with the map turned), the move goes below that
    // fit as far as `kept` needs, and the user may zoom out that far until
    // the next move.
    //
    // It never goes below `legibleZoomScale` (the least zoom at which the
    // surface can be read), or below the whole surface's fit in the view
    // where that is smaller (but for `drawn`, below), not even to keep
    // `kept` whole: then `kept` is centred in the room along each side the
    // room cannot hold it whole, and each of `keptFirst` is brought into it,
    // the first over the others, and the rest runs off. Along a side it
    // holds, the target moves only as far as brings `kept` in.
    // Where the room holds `kept` whole at the zoom shown but not with its
    // margin, it is centred whole and its margin shrinks to what is left.
    //
    // With `drawn`, before what it keeps, the surface as drawn, with the
    // markers and their names (each a box of points about its map point,
    // of the same size at every zoom), is brought clear of the controls,
    // into the room without the marker room, whole, and so is `kept` into
    // the room: the move goes as far out as that takes, below
    // `legibleZoomScale` and the surface's fit if need be (centred there
    // where no zoom holds it whole).
    struct Mark {
        graphics::Point point;
        graphics::Rect box;
    };
    struct CloseUp {
        double minimumZoomScale = 0;
        graphics::Rect kept;
        double keptMargin = 0;
        double legibleZoomScale = 0;
        std::vector<graphics::Point> keptFirst;
        std::optional<std::vector<Mark>> drawn;
    };
    // As scrollToRect, but `rect` is fitted into framingRoom() (with a
    // close-up, closeUpRoom()) and centred there, clear of what the fit
    // insets keep clear, and stays so as that room changes.
    void scrollToRectInRoom(const graphics::Rect& rect, double rotation, double maximumZoomScale, double duration,
                            const CloseUp& closeUp);
    void scrollToRectInRoom(const graphics::Rect& rect, double rotation, double maximumZoomScale, double duration);
    // The target of the move kept framed; none before the first move, after
    // a gesture or after cancelAnimations.
    std::optional<graphics::Rect> framedRect() const;
    // The move kept framed in the room takes `rect` and `closeUp` in place of
    // its own, at its rotation and zoom cap (what it keeps has moved: the
    // user's dot along a step). Where that moves the map, it goes there over
    // `duration`, or over what is left of the move while that still runs;
    // at once when that is no time. Nothing happens during a gesture or
    // without such a move.
    void reframeInRoom(const graphics::Rect& rect, const CloseUp& closeUp, double duration);
    // Whether the move kept framed brings what is drawn clear of the
    // controls: it takes the markers as they are laid out (addDrawn).
    bool framesDrawn() const;
    // Markers laid out over the surface: the move kept framed that frames
    // what is drawn adds those it has not met (a marker at a point it has
    // met grows that one's box) and is fitted anew, within the time it has
    // left, at once when that is none. What is met stays, so that markers
    // leaving the screen as the map moves do not move it back.
    void addDrawn(const std::vector<Mark>& drawn);
    // The part of the view, in its own coordinates, that scrollToRectInRoom
    // frames in: the view less the fit insets and its safe-area insets.
    graphics::Rect framingRoom() const;
    // framingRoom() without the marker room: where a close-up is framed.
    graphics::Rect closeUpRoom() const;
    // The size of the whole area the map is shown in at rest, before step
    // cards and a sheet take their part of it; the view's own size until set.
    // A kept move is fitted anew when it changes.
    graphics::Size restingAreaSize() const { return restingAreaSize_.value_or(bounds().size); }
    void setRestingAreaSize(std::optional<graphics::Size> size);
    // The zoom below which a move with `closeUp` does not go: its legible
    // zoom, or the whole surface's fit in the resting area less the marker
    // room where that is smaller; 0 when it has none.
    double legibleZoomScale(const CloseUp& closeUp) const;
    // Removes every running animator: its frames stop where they were, and
    // the rectangle of the last move is no longer kept framed.
    void cancelAnimations();

    // ---- Inner workings, also used by the gestures
    // The inner scroll view's content insets at a zoom and rotation: with
    // covered room, what lets the surface rest as without it or clear of it.
    graphics::EdgeInsets insetsForZoomScale(double zoomScale, double rotation) const;
    void adjustScrollViewContentInset();
    void keepOffsetInRange(const graphics::EdgeInsets& insets);
    // Zooms by `factor` about `point` (map points) over 0.5 s.
    void zoomByFactor(double factor, graphics::Point point);
    void snapBackRotation();
    const ui::ViewPtr& scrollViewHolder() const { return holder_; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

    // ---- View
    void layoutSubviews() override;
    // A point inside the bounds goes to the inner scroll view, so that
    // panning and zooming work anywhere in the view.
    ui::ViewPtr hitTest(graphics::Point point, const ui::Event* event) override;

    // ---- Inner scroll view
    std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView& scrollView) override;
    void scrollViewDidZoom(ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginZooming(ui::ScrollView& scrollView, const std::shared_ptr<ui::View>& view) override;

    // ---- Gestures: everything recognizes together with the rotation.
    bool gestureRecognizerShouldRecognizeSimultaneouslyWith(ui::GestureRecognizer& recognizer,
                                                            ui::GestureRecognizer& other) override;

    // ---- Animator
    void scrollViewAnimatorDidAnimate(OVMapScrollViewAnimator& animator) override;
    bool animationDidFinish(OVMapScrollViewAnimator& animator, bool animated) override;

private:
    // A move's completion, run once by the animation that ends the move: an
    // animation replaced by a refit hands it on.
    struct MoveCompletion {
        std::function<void()> run;
        unsigned handedTo = 0;
    };
    // The last move, kept framed until a gesture or another move.
    struct Framing {
        graphics::Rect rect;
        double rotation = 0;
        double maximumZoomScale = 1;
        bool inRoom = false; // fitted into framingRoom() or closeUpRoom(), else into the safe area
        CloseUp closeUp;     // in the room
        // The area it was fitted to; none: to be fitted anew.
        std::optional<graphics::Rect> fittedTo;
        double endsAt = 0; // media time
        std::shared_ptr<MoveCompletion> completion;
    };
    struct Placement {
        double zoom = 1;
        graphics::Point offset;
        bool belowFit = false; // a room framing that goes below the surface's fit to keep what it keeps
    };

    explicit OVMapScrollView(const graphics::Rect& frame);
    // The view less `clear` and its safe-area insets.
    graphics::Rect roomLeftBy(const graphics::EdgeInsets& clear) const;
    // Where a framing is fitted now: its room, or the safe area.
    graphics::Rect fitAreaFor(const Framing& framing) const;
    Placement placementFor(const Framing& framing) const;
    // The zoom `fitted` raised as the framing's close-up allows in `area`.
    static double closerZoom(const Framing& framing, const graphics::Rect& area, double fitted);
    void startMove(Framing framing, double duration);
    void animateMove(const Placement& to, double rotation, double duration, double delay);
    // Whether the map stands at `to` and the rotation already, within a
    // quarter of a point.
    bool shows(const Placement& to, double rotation) const;
    // Whether the user is moving the map.
    bool inGesture() const;
    void refitFraming();
    void setUp(ui::ViewPtr contentView);
    void installGestureRecognizers();
    void tellDidScroll();

    void singleTap(ui::GestureRecognizer& recognizer);
    void doubleTap(ui::GestureRecognizer& recognizer);
    void doubleTouchTap(ui::GestureRecognizer& recognizer);
    void rotate(ui::RotationGestureRecognizer& recognizer);
    void longPress(ui::GestureRecognizer& recognizer);
    void longDoublePress(ui::GestureRecognizer& recognizer);

    double holderAngle() const;
    void setHolderAngle(double angle);
    graphics::Size contentBoundsSize() const;
    // The view's size less `room`.
    graphics::Size fitSize(const graphics::EdgeInsets& room) const;
    // insetsForZoomScale with `fit` as the fit insets.
    graphics::EdgeInsets insetsFor(double zoomScale, double rotation, const graphics::EdgeInsets& fit) const;
    double minimumZoomScaleToFit() const;
    // The least zoom the inner scroll view allows: the surface's fit, or
    // the zoom a move went below it to.
    double allowedMinimumZoomScale() const;
    // The inner scroll view's minimum for a move from the current zoom to
    // `to`: low enough for both, when either is below the surface's fit.
    void allowMoveTo(const Placement& to);
    // The zoom at which what `framing` keeps, with its margin, fills the
    // shorter side of `area`; none without a close-up.
    static std::optional<double> keepingZoom(const Framing& framing, const graphics::Rect& area);
    // The surface as drawn at `zoom` (its bounds, and the boxes of the
    // framing's `drawn` markers about their points) with what the framing
    // keeps and the room the area keeps about it, in map points, in the axes
    // the move turns the map to.
    graphics::Rect drawnBox(const Framing& framing, double zoom) const;
    // The zoom, `zoom` or further out, that brings the surface as drawn
    // whole into closeUpRoom(); `zoom` where none does.
    double drawnFitZoom(const Framing& framing, double zoom) const;
    // The map point put in the middle of `area` at `zoom`: the target's
    // centre, moved as little as brings the surface as drawn clear of the
    // controls, then the close-up's `kept` and each of its `keptFirst` into
    // the area.
    graphics::Point framedCentre(const Framing& framing, const graphics::Rect& area, double zoom) const;
    // How far the middle of the room left by `fit` lies from the view's
    // middle, in the holder's axes at `rotation`.
    static graphics::Point roomShift(const graphics::EdgeInsets& fit, double rotation);
    // The fit insets grown by the covered room.
    graphics::EdgeInsets fitAndCoveredInsets() const;
    // The room left clear for a kept marker: the view less what the controls
    // keep (the fit insets without the marker room), the covered room and
    // the safe area.
    graphics::Rect keptMarkerRoom() const;
    // Where the kept point goes from `at` (this view's coordinates) for its
    // marker to stand in keptMarkerRoom() (see setPointKeptInView).
    graphics::Point keptPointTarget(graphics::Point at) const;
    // What is due as the room changes: the surface shown whole moved as
    // clear of the cover as it can, then by the least at its zoom that brings
    // the kept point into keptRoom().
    void settleClearOfCover();
    // `offset` within the range the content `insets` give.
    graphics::Point clampedOffset(graphics::Point offset, const graphics::EdgeInsets& insets) const;

    std::weak_ptr<OVMapScrollViewDelegate> delegate_;
    ui::ViewPtr contentView_;
    double maximumZoomScale_ = 1.0;
    double extraPadding_ = 0;
    graphics::EdgeInsets fitInsets_;
    graphics::EdgeInsets markerRoom_;
    std::optional<graphics::Size> restingAreaSize_;
    bool wantsDisplayFullMap_ = true;
    ui::ViewPtr holder_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    // One rotation gesture: the angle it began at, and the one from which
    // it turns once accepted.
    double initialGestureRotation_ = 0;
    double initialGestureAcceptedRotation_ = 0;
    std::optional<Framing> framing_;
    // The least zoom of the last move when it went below the surface's fit.
    std::optional<double> belowFitZoomScale_;
    graphics::EdgeInsets coveredInsets_;
    std::optional<graphics::Point> pointKeptInView_;
    std::optional<graphics::EdgeInsets> keptReach_;
    // Due at the next layout: the kept point brought into view, the surface
    // shown whole moved clear of the cover; animated or at once.
    bool keptPointDue_ = false;
    bool restClearDue_ = false;
    bool settleAnimated_ = false;
    // The view's size and the surface's fit at the last layout.
    graphics::Size laidOutSize_;
    double laidOutFit_ = 0;
};
