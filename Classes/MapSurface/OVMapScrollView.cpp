#include "Classes/MapSurface/OVMapScrollView.h"

#include "Classes/MapSurface/OVMapScrollViewAnimator.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Animation/Animation.h"
#include "Platform/UI/Gestures/LongPressGestureRecognizer.h"
#include "Platform/UI/Gestures/RotationGestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "controls/Categories/ViewRotation.h"
#include "controls/Categories/ViewSafeAreaInsets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace {

// The steps of drawnFitZoom, and how far past the room what it found may
// still reach (a share of the room: 0.02 points of 200).
constexpr int kDrawnFitSteps = 100;
constexpr double kDrawnFitTolerance = 1e-4;

// The size of the axis-aligned box around a `size` rectangle turned by `angle`.
graphics::Size rotatedBox(graphics::Size size, double angle) {
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    return {std::abs(size.width * cosine) + std::abs(size.height * sine),
            std::abs(size.width * sine) + std::abs(size.height * cosine)};
}

// rotatedBox for a size whose sides may be negative (room that is smaller
// than the square), linear in each side.
graphics::Size signedRotatedBox(graphics::Size size, double angle) {
    const double cosine = std::abs(std::cos(angle));
    const double sine = std::abs(std::sin(angle));
    return {size.width * cosine + size.height * sine, size.width * sine + size.height * cosine};
}

// The target made square about its centre; a side of 0 or less of a square becomes 1.
graphics::Rect squared(const graphics::Rect& target) {
    const graphics::Rect t = target.isNull() ? graphics::Rect{} : target.standardized();
    const double w = t.size.width;
    const double h = t.size.height;
    if (w > h) return {t.origin.x, t.origin.y - (w - h) / 2, w, w};
    if (h > w) return {t.origin.x - (h - w) / 2, t.origin.y, h, h};
    return {t.origin, {w <= 0 ? 1 : w, h <= 0 ? 1 : h}};
}

} // namespace

std::shared_ptr<OVMapScrollView> OVMapScrollView::create(const graphics::Rect& frame, ui::ViewPtr contentView) {
    std::shared_ptr<OVMapScrollView> view(new OVMapScrollView(frame));
    view->setUp(std::move(contentView));
    return view;
}

OVMapScrollView::OVMapScrollView(const graphics::Rect& frame) : ui::View(frame) {}

OVMapScrollView::~OVMapScrollView() = default;

void OVMapScrollView::setUp(ui::ViewPtr contentView) {
    setClipsToBounds(false);

    holder_ = std::make_shared<ui::View>();
    holder_->setClipsToBounds(false);
    holder_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                                 ui::FlexibleBottomMargin);
    addSubview(holder_);

    scrollView_ = std::make_shared<ui::ScrollView>();
    scrollView_->setDelegate(weakSelf<OVMapScrollView>());
    scrollView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    scrollView_->setScrollsToTop(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setAlwaysBounceVertical(true);
    scrollView_->setAlwaysBounceHorizontal(true);
    scrollView_->setBounces(true);
    scrollView_->setBouncesZoom(true);
    scrollView_->setClipsToBounds(false);
    scrollView_->setDecelerationRate(ui::ScrollViewDecelerationRateFast);
    holder_->addSubview(scrollView_);

    setContentView(std::move(contentView));
    installGestureRecognizers();
}

void OVMapScrollView::installGestureRecognizers() {
    const std::weak_ptr<OVMapScrollView> weak = weakSelf<OVMapScrollView>();
    auto action = [weak](void (OVMapScrollView::*handler)(ui::GestureRecognizer&)) {
        return [weak, handler](ui::GestureRecognizer& recognizer) {
            if (const auto self = weak.lock()) ((*self).*handler)(recognizer);
        };
    };

    auto singleTap = std::make_shared<ui::TapGestureRecognizer>();
    singleTap->addAction(action(&OVMapScrollView::singleTap));

    auto rotation = std::make_shared<ui::RotationGestureRecognizer>();
    rotation->addAction([weak](ui::GestureRecognizer& recognizer) {
        if (const auto self = weak.lock()) self->rotate(static_cast<ui::RotationGestureRecognizer&>(recognizer));
    });
    rotation->setDelegate(weakSelf<OVMapScrollView>());

    auto doubleTap = std::make_shared<ui::TapGestureRecognizer>();
    doubleTap->setNumberOfTapsRequired(2);
    doubleTap->addAction(action(&OVMapScrollView::doubleTap));
    singleTap->requireGestureRecognizerToFail(doubleTap);

    auto doubleTouchTap = std::make_shared<ui::TapGestureRecognizer>();
    doubleTouchTap->setNumberOfTouchesRequired(2);
    doubleTouchTap->addAction(action(&OVMapScrollView::doubleTouchTap));

    auto longPress = std::make_shared<ui::LongPressGestureRecognizer>();
    longPress->addAction(action(&OVMapScrollView::longPress));

    auto longDoublePress = std::make_shared<ui::LongPressGestureRecognizer>();
    longDoublePress->setMinimumPressDuration(kLongDoublePressDuration);
    longDoublePress->setNumberOfTouchesRequired(2);
    longDoublePress->addAction(action(&OVMapScrollView::longDoublePress));

    for (const ui::GestureRecognizerPtr& recognizer : std::initializer_list<ui::GestureRecognizerPtr>{
             singleTap, rotation, doubleTap, doubleTouchTap, longPress, longDoublePress})
        addGestureRecognizer(recognizer);
}

void OVMapScrollView::setContentView(ui::ViewPtr view) {
    if (view == contentView_) return;
    if (contentView_) contentView_->removeFromSuperview();
    contentView_ = std::move(view);
    if (!contentView_) return;
    scrollView_->addSubview(contentView_);
    scrollView_->setContentSize(contentView_->frame().size);
}

// ---- Reading the state

double OVMapScrollView::zoomScale() const { return scrollView_->zoomScale(); }

double OVMapScrollView::holderAngle() const { return rotationAngle(*holder_); }

void OVMapScrollView::setHolderAngle(double angle) { setRotationAngle(*holder_, angle); }

graphics::Size OVMapScrollView::contentBoundsSize() const {
    return contentView_ ? contentView_->bounds().size : graphics::Size{};
}

graphics::AffineTransform OVMapScrollView::contentTransform() const {
    const double z = zoomScale();
    const double angle = holderAngle();
    graphics::AffineTransform transform;
    transform.a = z * std::cos(angle);
    transform.b = z * std::sin(angle);
    transform.c = -z * std::sin(angle);
    transform.d = z * std::cos(angle);
    return transform;
}

graphics::Rect OVMapScrollView::visibleRect() const {
    if (!contentView_) return {};
    const graphics::Rect visible = convertRectToView(bounds(), contentView_.get());
    // The insets are screen points; the rectangle is in map points.
    const double z = zoomScale();
    // With the content insets the view would have without room kept clear:
    // that room does not change what counts as shown.
    const graphics::EdgeInsets insets = insetsFor(z, holderAngle(), {});
    const double dx = z > 0 ? insets.left / z : 0;
    const double dy = z > 0 ? insets.top / z : 0;
    return {visible.origin.x - dx, visible.origin.y - dy, visible.size.width + 2 * dx, visible.size.height + 2 * dy};
}

// ---- Insets and layout

graphics::Size OVMapScrollView::fitSize(const graphics::EdgeInsets& room) const {
    const graphics::Size f = frame().size;
    return {f.width - room.left - room.right, f.height - room.top - room.bottom};
}

double OVMapScrollView::minimumZoomScaleToFit() const {
    const graphics::Size content = contentBoundsSize();
    const graphics::Size room = fitSize(fitInsets_);
    if (!(content.width > 0 && content.height > 0) || !(room.width > 0 && room.height > 0)) return 0;
    return std::min(room.width / content.width, room.height / content.height);
}

double OVMapScrollView::allowedMinimumZoomScale() const {
    const double fit = minimumZoomScaleToFit();
    return belowFitZoomScale_ ? std::min(fit, *belowFitZoomScale_) : fit;
}

// Set before the move starts, so that neither its frames nor a layout on
// the way clamp it to the surface's fit.
void OVMapScrollView::allowMoveTo(const Placement& to) {
    const double fit = minimumZoomScaleToFit();
    const double least = to.belowFit ? std::min(to.zoom, scrollView_->zoomScale()) : scrollView_->zoomScale();
    belowFitZoomScale_.reset();
    if (least < fit) belowFitZoomScale_ = least;
    if (fit > 0) scrollView_->setMinimumZoomScale(allowedMinimumZoomScale());
}

void OVMapScrollView::setMarkerRoom(const graphics::EdgeInsets& room) {
    if (room == markerRoom_) return;
    markerRoom_ = room;
    if (framing_) framing_->fittedTo.reset();
    setNeedsLayout();
}

void OVMapScrollView::setRestingAreaSize(std::optional<graphics::Size> size) {
    if (size == restingAreaSize_) return;
    restingAreaSize_ = size;
    if (framing_) framing_->fittedTo.reset();
    setNeedsLayout();
}

void OVMapScrollView::setFitInsets(const graphics::EdgeInsets& insets) {
    if (insets == fitInsets_) return;
    const double minimum = minimumZoomScaleToFit();
    if (minimum > 0 && std::abs(scrollView_->zoomScale() - minimum) < 1e-9) wantsDisplayFullMap_ = true;
    fitInsets_ = insets;
    // A kept move is fitted anew to the room at the next layout.
    if (framing_) framing_->fittedTo.reset();
    keptPointDue_ = pointKeptInView_.has_value();
    restClearDue_ = settleAnimated_ = true;
    setNeedsLayout();
}

void OVMapScrollView::setCoveredInsets(const graphics::EdgeInsets& insets) {
    if (insets == coveredInsets_) return;
    coveredInsets_ = insets;
    keptPointDue_ = pointKeptInView_.has_value();
    restClearDue_ = settleAnimated_ = true;
    setNeedsLayout();
}

void OVMapScrollView::setPointKeptInView(std::optional<graphics::Point> point,
                                         std::optional<graphics::EdgeInsets> reach) {
    pointKeptInView_ = point;
    keptReach_ = point ? reach : std::nullopt;
    if (!point) keptPointDue_ = false;
}

// A covered edge keeps the marker room beyond it, as a control's does.
graphics::EdgeInsets OVMapScrollView::fitAndCoveredInsets() const {
    const graphics::EdgeInsets& f = fitInsets_;
    const graphics::EdgeInsets& c = coveredInsets_;
    const graphics::EdgeInsets& m = markerRoom_;
    const auto edge = [](double fit, double covered, double room) {
        return covered > 0 ? std::max(fit, covered + room) : fit;
    };
    return {edge(f.top, c.top, m.top), edge(f.left, c.left, m.left), edge(f.bottom, c.bottom, m.bottom),
            edge(f.right, c.right, m.right)};
}

graphics::Rect OVMapScrollView::keptRoom() const { return roomLeftBy(fitAndCoveredInsets()); }

void OVMapScrollView::bringKeptPointBack() {
    if (!pointKeptInView_) return;
    keptPointDue_ = settleAnimated_ = true;
    setNeedsLayout();
}

// The room left clear is the view less what the controls keep (the fit
// insets without the marker room), the covered room and the safe area; the
// marker stands in it whole, a few points from its edges, and with at least
// the marker room on each side.
graphics::Rect OVMapScrollView::keptMarkerRoom() const {
    const graphics::EdgeInsets& f = fitInsets_;
    const graphics::EdgeInsets& c = coveredInsets_;
    const graphics::EdgeInsets& m = markerRoom_;
    const auto edge = [](double fit, double room, double covered) { return std::max(fit - room, covered); };
    return roomLeftBy({edge(f.top, m.top, c.top), edge(f.left, m.left, c.left), edge(f.bottom, m.bottom, c.bottom),
                       edge(f.right, m.right, c.right)});
}

graphics::Point OVMapScrollView::keptPointTarget(graphics::Point at) const {
    const graphics::EdgeInsets& m = markerRoom_;
    const graphics::Rect clear = keptMarkerRoom();
    const graphics::EdgeInsets r = keptReach_.value_or(m);
    const auto side = [](double reach, double room) { return std::max(reach + kKeptMarkerClearance, room); };
    const auto keep = [](double at, double low, double high) {
        return low <= high ? std::clamp(at, low, high) : (low + high) / 2;
    };
    return {keep(at.x, clear.minX() + side(r.left, m.left), clear.maxX() - side(r.right, m.right)),
            keep(at.y, clear.minY() + side(r.top, m.top), clear.maxY() - side(r.bottom, m.bottom))};
}

// The room the surface may take is the view less the fit insets: it is
// centred there (the shift between that room's centre and the view's, turned
// into the holder's axes), and its edges go no further than that room's.
// With covered room, the offsets of both rests and all between them: each
// inset the larger of the two.
graphics::EdgeInsets OVMapScrollView::insetsForZoomScale(double zoomScale, double rotation) const {
    const graphics::EdgeInsets fit = insetsFor(zoomScale, rotation, fitInsets_);
    if (coveredInsets_ == graphics::EdgeInsets{}) return fit;
    const graphics::EdgeInsets clear = insetsFor(zoomScale, rotation, fitAndCoveredInsets());
    return {std::max(fit.top, clear.top), std::max(fit.left, clear.left), std::max(fit.bottom, clear.bottom),
            std::max(fit.right, clear.right)};
}

graphics::EdgeInsets OVMapScrollView::insetsFor(double zoomScale, double rotation,
                                                const graphics::EdgeInsets& fit) const {
    const graphics::Size content = contentBoundsSize();
    const graphics::Size c{content.width * zoomScale, content.height * zoomScale};
    const graphics::Size s = scrollView_->frame().size;
    const graphics::Size room = fitSize(fit);
    const graphics::Size d{room.width - s.width, room.height - s.height};
    const graphics::Size boxD = signedRotatedBox(d, rotation);
    const graphics::Size boxS = rotatedBox(s, rotation);
    const double dx = std::max(s.width - c.width, -boxD.width);
    const double dy = std::max(s.height - c.height, -boxD.height);
    const double horizontal = (boxS.width - s.width + dx) / 2 + extraPadding_;
    const double vertical = (boxS.height - s.height + dy) / 2 + extraPadding_;
    const graphics::Point shift = roomShift(fit, rotation);
    return {vertical + shift.y, horizontal + shift.x, vertical - shift.y, horizontal - shift.x};
}

graphics::Point OVMapScrollView::roomShift(const graphics::EdgeInsets& fit, double rotation) {
    const double x = (fit.left - fit.right) / 2;
    const double y = (fit.top - fit.bottom) / 2;
    const double cosine = std::cos(rotation);
    const double sine = std::sin(rotation);
    return {x * cosine + y * sine, -x * sine + y * cosine};
}

void OVMapScrollView::adjustScrollViewContentInset() {
    const graphics::EdgeInsets insets = insetsForZoomScale(scrollView_->zoomScale(), holderAngle());
    scrollView_->setContentInset(insets);
    keepOffsetInRange(insets);
}

// New insets move the offsets the map rests within (a map smaller than the
// view rests centred). While nothing else moves the map, it goes there at
// once; otherwise a first touch would move it.
void OVMapScrollView::keepOffsetInRange(const graphics::EdgeInsets& insets) {
    if (inGesture() || OVMapScrollViewAnimator::hasActiveAnimation(*layer())) return;
    const graphics::Point offset = scrollView_->contentOffset();
    const graphics::Point clamped = clampedOffset(offset, insets);
    if (clamped != offset) scrollView_->setContentOffset(clamped);
}

graphics::Point OVMapScrollView::clampedOffset(graphics::Point offset, const graphics::EdgeInsets& insets) const {
    const graphics::Size content = scrollView_->contentSize();
    const graphics::Size size = scrollView_->bounds().size;
    const graphics::Point minimum{-insets.left, -insets.top};
    const graphics::Point maximum{std::max(minimum.x, content.width + insets.right - size.width),
                                  std::max(minimum.y, content.height + insets.bottom - size.height)};
    return {std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y)};
}

void OVMapScrollView::layoutSubviews() {
    ui::View::layoutSubviews();
    const graphics::Size size = bounds().size;
    // A new size: a surface shown whole is shown whole again, one zoomed
    // into keeps its zoom and the map point in the middle, and a kept point
    // is brought back into view.
    if (laidOutSize_.width > 0 && laidOutSize_.height > 0 && size != laidOutSize_) {
        if (laidOutFit_ > 0 && std::abs(scrollView_->zoomScale() / laidOutFit_ - 1) < 1e-6) wantsDisplayFullMap_ = true;
        keptPointDue_ = pointKeptInView_.has_value();
        restClearDue_ = true;
        settleAnimated_ = false;
    }
    holder_->setCenter({std::roundf(float(size.width / 2)), std::roundf(float(size.height / 2))});

    const double side = std::min(size.width, size.height);
    const double laidOutSide = scrollView_->bounds().size.width;
    if (scrollView_->bounds().size != graphics::Size{side, side}) {
        const graphics::Point offset = scrollView_->contentOffset();
        const double grown = laidOutSide > 0 ? (side - laidOutSide) / 2 : 0;
        holder_->setBounds({0, 0, side, side});
        scrollView_->setBounds({0, 0, side, side});
        scrollView_->setContentOffset({offset.x - grown, offset.y - grown});
    }

    const double fit = minimumZoomScaleToFit();
    if (fit > 0) {
        const double minimum = allowedMinimumZoomScale();
        scrollView_->setMinimumZoomScale(minimum);
        scrollView_->setMaximumZoomScale(maximumZoomScale_);
        if (scrollView_->zoomScale() < minimum) scrollView_->setZoomScale(minimum);
        if (scrollView_->zoomScale() > maximumZoomScale_) scrollView_->setZoomScale(maximumZoomScale_);
        if (wantsDisplayFullMap_) {
            scrollView_->setZoomScale(fit);
            wantsDisplayFullMap_ = false;
        }
    }
    adjustScrollViewContentInset();
    refitFraming();
    if (keptPointDue_ || restClearDue_) settleClearOfCover();
    laidOutSize_ = size;
    laidOutFit_ = minimumZoomScaleToFit();
}

// Waits while a gesture or a move runs: the move's end lays out again.
// A resize moves the map at once, a sheet coming or going over an animation.
void OVMapScrollView::settleClearOfCover() {
    const ui::ScrollView& inner = *scrollView_;
    if (!contentView_ || inGesture() || OVMapScrollViewAnimator::hasActiveAnimation(*layer())) return;
    const bool animated = std::exchange(settleAnimated_, false);
    const double zoom = inner.zoomScale();
    const double angle = holderAngle();
    const graphics::Point from = inner.contentOffset();
    graphics::Point offset = from;
    // A sheet raised nearly to the top leaves no room worth moving the map
    // for: it stays where it is under the sheet. A kept marker is moved all
    // the same into a band too thin for it whole (above its raised sheet,
    // or between the step cards and its sheet in a short window), which
    // shows as much of it as the band holds, unless the band is no thicker
    // than the clearance kept on either side of a marker.
    const graphics::Rect room = keptRoom();
    const graphics::EdgeInsets& m = markerRoom_;
    const bool roomy = !room.isNull() && room.height() >= m.top + m.bottom && room.width() >= m.left + m.right;
    const graphics::Rect band = keptMarkerRoom();
    const bool shows =
        !band.isNull() && band.height() > 2 * kKeptMarkerClearance && band.width() > 2 * kKeptMarkerClearance;
    // Shown whole, the surface rests as clear of the cover as it can.
    const double fit = minimumZoomScaleToFit();
    if (std::exchange(restClearDue_, false) && roomy && fit > 0 && std::abs(zoom / fit - 1) < 1e-6)
        offset = clampedOffset(offset, insetsFor(zoom, angle, fitAndCoveredInsets()));
    // Where the kept point is at that offset, and the least further move
    // that brings it into the room (in the inner scroll view's coordinates,
    // which turn with the map).
    if (std::exchange(keptPointDue_, false) && pointKeptInView_ && shows) {
        const graphics::Point kept = contentView_->convertPointToView(*pointKeptInView_, scrollView_.get());
        const graphics::Point at =
            scrollView_->convertPointToView({kept.x - (offset.x - from.x), kept.y - (offset.y - from.y)}, this);
        const graphics::Point to = keptPointTarget(at);
        const graphics::Point a = convertPointToView(at, scrollView_.get());
        const graphics::Point b = convertPointToView(to, scrollView_.get());
        offset = clampedOffset({offset.x + a.x - b.x, offset.y + a.y - b.y}, insetsForZoomScale(zoom, angle));
    }
    if (offset == from) return;
    if (!animated) {
        scrollView_->setContentOffset(offset);
        return;
    }
    OVMapScrollViewAnimator::animateWithDuration(kSnapBackDuration, 0, weakSelf<OVMapScrollView>(), angle, angle, zoom,
                                                 zoom, from, offset, layer(), nullptr);
}

ui::ViewPtr OVMapScrollView::hitTest(graphics::Point point, const ui::Event* event) {
    if (!isHidden() && isUserInteractionEnabled() && alpha() >= 0.01 && bounds().containsPoint(point))
        return scrollView_;
    return ui::View::hitTest(point, event);
}

// ---- Moving

graphics::Rect OVMapScrollView::roomLeftBy(const graphics::EdgeInsets& clear) const {
    const graphics::EdgeInsets safe = safeAreaInsets();
    const graphics::EdgeInsets insets{std::max(clear.top, safe.top), std::max(clear.left, safe.left),
                                      std::max(clear.bottom, safe.bottom), std::max(clear.right, safe.right)};
    // The bounds: a floor change's scaling of the frame does not move it.
    return insets.inset({{0, 0}, bounds().size});
}

graphics::Rect OVMapScrollView::framingRoom() const { return roomLeftBy(fitInsets_); }

graphics::Rect OVMapScrollView::closeUpRoom() const {
    const graphics::EdgeInsets& f = fitInsets_;
    const graphics::EdgeInsets& m = markerRoom_;
    return roomLeftBy({std::max(f.top - m.top, 0.0), std::max(f.left - m.left, 0.0), std::max(f.bottom - m.bottom, 0.0),
                       std::max(f.right - m.right, 0.0)});
}

graphics::Rect OVMapScrollView::fitAreaFor(const Framing& framing) const {
    if (!framing.inRoom) return safeBounds(*this);
    return framing.closeUp.minimumZoomScale > 0 ? closeUpRoom() : framingRoom();
}

// The target, made square, fits the area it is fitted to. Into the safe
// area it is placed at the square's top-left corner; into the room, with its
// centre on the room's centre (turned into the holder's axes).
OVMapScrollView::Placement OVMapScrollView::placementFor(const Framing& framing) const {
    const graphics::Rect r = squared(framing.rect);
    const graphics::Rect area = framing.fittedTo.value_or(graphics::Rect{}).standardized();
    const double width = area.size.width > 0 ? area.size.width : 1;
    const double height = area.size.height > 0 ? area.size.height : 1;
    const double fit = std::min(width / r.size.width, height / r.size.height);
    const double cap = std::min(scrollView_->maximumZoomScale(), framing.maximumZoomScale);
    // The surface's fit, not a minimum a move went below to.
    const double surfaceFit = minimumZoomScaleToFit();
    const double least = surfaceFit > 0 ? surfaceFit : scrollView_->minimumZoomScale();
    double zoom = std::min(std::max(fit, least), cap);

    graphics::Point offset;
    bool belowFit = false;
    if (framing.inRoom) {
        // The zoom the inner scroll view shows: no further out than the
        // surface's fit, unless what the framing keeps needs it, and then
        // no further out than its close-up.
        zoom = std::max(std::min(closerZoom(framing, area, zoom), cap), least);
        const auto keeping = keepingZoom(framing, area);
        const double keepingAll = keeping ? std::max({fit, *keeping, framing.closeUp.minimumZoomScale}) : zoom;
        if (zoom > keepingAll) {
            zoom = keepingAll;
            belowFit = true;
        }
        zoom = std::max(zoom, std::min(legibleZoomScale(framing.closeUp), cap));
        // The surface as drawn is shown whole, however far out that takes.
        if (framing.closeUp.drawn) {
            const double whole = drawnFitZoom(framing, zoom);
            if (whole < zoom) {
                zoom = whole;
                belowFit = true;
            }
        }
        const graphics::Point centre = framedCentre(framing, area, zoom);
        const double side = scrollView_->frame().size.width;
        const graphics::Point holder = holder_->center();
        const double x = area.midX() - holder.x;
        const double y = area.midY() - holder.y;
        const double cosine = std::cos(framing.rotation);
        const double sine = std::sin(framing.rotation);
        const graphics::Point shift{x * cosine + y * sine, -x * sine + y * cosine};
        offset = {centre.x * zoom - side / 2 - shift.x, centre.y * zoom - side / 2 - shift.y};
    } else {
        // The rectangle shown at that zoom, about the same centre, fills the
        // part of the screen that R would fill at the fitting scale.
        const graphics::Size shown{r.size.width * fit / zoom, r.size.height * fit / zoom};
        offset = {(r.origin.x - (shown.width - r.size.width) / 2) * zoom,
                  (r.origin.y - (shown.height - r.size.height) / 2) * zoom};
    }
    const graphics::EdgeInsets insets = insetsForZoomScale(zoom, framing.rotation);
    const graphics::Size content = contentBoundsSize();
    const graphics::Size s = scrollView_->frame().size;
    offset.x = std::min(offset.x, content.width * zoom - s.width + insets.right);
    offset.y = std::min(offset.y, content.height * zoom - s.height + insets.bottom);
    offset.x = std::max(offset.x, -insets.left);
    offset.y = std::max(offset.y, -insets.top);
    return {zoom, offset, belowFit};
}

double OVMapScrollView::closerZoom(const Framing& framing, const graphics::Rect& area, double fitted) {
    if (!(fitted < framing.closeUp.minimumZoomScale)) return fitted;
    const double keeping = keepingZoom(framing, area).value_or(std::numeric_limits<double>::infinity());
    return std::max(fitted, std::min(framing.closeUp.minimumZoomScale, keeping));
}

std::optional<double> OVMapScrollView::keepingZoom(const Framing& framing, const graphics::Rect& area) {
    const CloseUp& closeUp = framing.closeUp;
    if (!(closeUp.minimumZoomScale > 0)) return std::nullopt;
    const graphics::Rect kept = squared(closeUp.kept);
    const double room = std::min(area.size.width, area.size.height) - 2 * closeUp.keptMargin;
    return room > 0 ? room / kept.size.width : 0;
}

double OVMapScrollView::legibleZoomScale(const CloseUp& closeUp) const {
    const graphics::Size content = contentBoundsSize();
    // The floor as it is shown at rest, not in the part of the area that
    // the step cards and a sheet leave.
    const graphics::Size view = markerRoom_.inset({{0, 0}, restingAreaSize()}).size;
    if (!(closeUp.legibleZoomScale > 0) || !(content.width > 0 && content.height > 0)) return 0;
    return std::min({closeUp.legibleZoomScale, view.width / content.width, view.height / content.height});
}

// In the axes the move turns the map to, which are the area's: the target's
// centre is moved as little as brings the surface as drawn into the room
// clear of the controls, then the box kept into the area, along each side
// (onto the box's centre along a side where it cannot be whole), then onto
// each point kept first, from the last to the first, so that the first
// wins. A box the area holds whole along a side, but not with its margin,
// is centred whole along it: its margin shrinks to what the area leaves.
graphics::Point OVMapScrollView::framedCentre(const Framing& framing, const graphics::Rect& area, double zoom) const {
    const graphics::Rect target = squared(framing.rect);
    const CloseUp& closeUp = framing.closeUp;
    if (!(closeUp.minimumZoomScale > 0 || closeUp.legibleZoomScale > 0) || !(zoom > 0)) return target.center();
    const double cosine = std::cos(framing.rotation);
    const double sine = std::sin(framing.rotation);
    const auto turned = [&](graphics::Point p) {
        return graphics::Point{p.x * cosine - p.y * sine, p.x * sine + p.y * cosine};
    };
    const graphics::Rect kept = closeUp.kept.isNull() ? graphics::Rect{} : closeUp.kept.standardized();
    const auto margin = [&](double keptSide, double side) {
        keptSide *= zoom;
        return keptSide <= side ? std::min(closeUp.keptMargin, (side - keptSide) / 2) : closeUp.keptMargin;
    };
    // Half the area's sides less the margin, in map points.
    const double halfWidth = (area.size.width / 2 - margin(kept.size.width, area.size.width)) / zoom;
    const double halfHeight = (area.size.height / 2 - margin(kept.size.height, area.size.height)) / zoom;
    // `centre` moved as little as puts [low, high] between `before` ahead of
    // it and `after` beyond it; where it cannot, centred there.
    const auto between = [](double centre, double low, double high, double before, double after) {
        if (high - low >= before + after) return (low + high - after + before) / 2;
        return std::clamp(centre, high - after, low + before);
    };
    const auto bring = [&](double centre, double low, double high, double half) {
        return between(centre, low, high, half, half);
    };
    graphics::Point centre = turned(target.center());
    if (closeUp.drawn) {
        const graphics::Rect drawn = drawnBox(framing, zoom);
        const graphics::Rect clear = closeUpRoom();
        centre = {between(centre.x, drawn.minX(), drawn.maxX(), (area.midX() - clear.minX()) / zoom,
                          (clear.maxX() - area.midX()) / zoom),
                  between(centre.y, drawn.minY(), drawn.maxY(), (area.midY() - clear.minY()) / zoom,
                          (clear.maxY() - area.midY()) / zoom)};
    }
    const graphics::Point keptCentre = turned(kept.center());
    const double keptHalfWidth = kept.size.width / 2;
    const double keptHalfHeight = kept.size.height / 2;
    centre = {bring(centre.x, keptCentre.x - keptHalfWidth, keptCentre.x + keptHalfWidth, halfWidth),
              bring(centre.y, keptCentre.y - keptHalfHeight, keptCentre.y + keptHalfHeight, halfHeight)};
    for (auto point = closeUp.keptFirst.rbegin(); point != closeUp.keptFirst.rend(); ++point) {
        const graphics::Point p = turned(*point);
        centre = {bring(centre.x, p.x, p.x, halfWidth), bring(centre.y, p.y, p.y, halfHeight)};
    }
    return {centre.x * cosine + centre.y * sine, -centre.x * sine + centre.y * cosine};
}

graphics::Rect OVMapScrollView::drawnBox(const Framing& framing, double zoom) const {
    const double cosine = std::cos(framing.rotation);
    const double sine = std::sin(framing.rotation);
    const auto turned = [&](graphics::Point p) {
        return graphics::Point{p.x * cosine - p.y * sine, p.x * sine + p.y * cosine};
    };
    const graphics::Size content = contentBoundsSize();
    graphics::Rect drawn = graphics::Rect::null();
    for (const graphics::Point corner :
         {graphics::Point{0, 0}, graphics::Point{content.width, 0}, graphics::Point{0, content.height},
          graphics::Point{content.width, content.height}})
        drawn = drawn.unionWith(graphics::Rect{turned(corner), {0, 0}});
    const CloseUp& closeUp = framing.closeUp;
    if (!closeUp.drawn) return drawn;
    for (const Mark& mark : *closeUp.drawn) {
        const graphics::Point p = turned(mark.point);
        drawn = drawn.unionWith({p.x + mark.box.minX() / zoom, p.y + mark.box.minY() / zoom, mark.box.width() / zoom,
                                 mark.box.height() / zoom});
    }
    // What the framing keeps (the user's dot by a wall), with its margin in
    // the area, which lies the marker room inside the room clear of the
    // controls: the surface as drawn whole in that room holds it in the area.
    if (closeUp.kept.isNull()) return drawn;
    const graphics::Rect kept = closeUp.kept.standardized();
    const graphics::Point centre = turned(kept.center());
    const graphics::EdgeInsets& m = markerRoom_;
    const double margin = closeUp.keptMargin;
    return drawn.unionWith({centre.x - kept.size.width / 2 - (m.left + margin) / zoom,
                            centre.y - kept.size.height / 2 - (m.top + margin) / zoom,
                            kept.size.width + (m.left + m.right + 2 * margin) / zoom,
                            kept.size.height + (m.top + m.bottom + 2 * margin) / zoom});
}

// Each step divides the zoom by the share by which the surface as drawn
// overruns the room. The plan shrinks with the zoom but the markers' boxes
// about it do not, so a step lands short of the zoom that fits, nearer to
// it by the share of the room the boxes beyond the plan take: the steps
// close in on it from above.
double OVMapScrollView::drawnFitZoom(const Framing& framing, double zoom) const {
    const graphics::Size room = closeUpRoom().size;
    if (!(room.width > 0 && room.height > 0 && zoom > 0)) return zoom;
    double fitting = zoom;
    for (int step = 0; step < kDrawnFitSteps; ++step) {
        const graphics::Size drawn = drawnBox(framing, fitting).size;
        const double over = std::max(drawn.width * fitting / room.width, drawn.height * fitting / room.height);
        if (over <= 1 + kDrawnFitTolerance) return fitting;
        fitting /= over;
    }
    return zoom;
}

void OVMapScrollView::scrollToRect(const graphics::Rect& rect, double rotation, double maximumZoomScale,
                                   double duration, std::function<void()> completion) {
    startMove(Framing{rect,
                      rotation,
                      maximumZoomScale,
                      false,
                      {},
                      std::nullopt,
                      0,
                      std::make_shared<MoveCompletion>(MoveCompletion{std::move(completion)})},
              duration);
}

void OVMapScrollView::scrollToRectInRoom(const graphics::Rect& rect, double rotation, double maximumZoomScale,
                                         double duration, const CloseUp& closeUp) {
    startMove(
        Framing{rect, rotation, maximumZoomScale, true, closeUp, std::nullopt, 0, std::make_shared<MoveCompletion>()},
        duration);
}

void OVMapScrollView::scrollToRectInRoom(const graphics::Rect& rect, double rotation, double maximumZoomScale,
                                         double duration) {
    scrollToRectInRoom(rect, rotation, maximumZoomScale, duration, CloseUp{});
}

std::optional<graphics::Rect> OVMapScrollView::framedRect() const {
    if (!framing_) return std::nullopt;
    return framing_->rect;
}

void OVMapScrollView::reframeInRoom(const graphics::Rect& rect, const CloseUp& closeUp, double duration) {
    foundation::assertMainThread();
    if (!framing_ || !framing_->inRoom || !contentView_ || inGesture()) return;
    framing_->rect = rect;
    framing_->closeUp = closeUp;
    framing_->fittedTo = fitAreaFor(*framing_);
    const Placement to = placementFor(*framing_);
    const double now = ui::currentMediaTime();
    const bool moving = framing_->endsAt > now && OVMapScrollViewAnimator::hasActiveAnimation(*layer());
    if (!moving && shows(to, framing_->rotation)) return;
    allowMoveTo(to);
    if (!moving) framing_->endsAt = now + std::max(duration, 0.0);
    const double left = framing_->endsAt - now;
    if (left > 0) {
        animateMove(to, framing_->rotation, left, 0);
        return;
    }
    setHolderAngle(framing_->rotation);
    scrollView_->setZoomScale(to.zoom);
    scrollView_->setContentOffset(to.offset);
}

bool OVMapScrollView::framesDrawn() const { return framing_ && framing_->inRoom && framing_->closeUp.drawn; }

void OVMapScrollView::addDrawn(const std::vector<Mark>& drawn) {
    foundation::assertMainThread();
    if (!framesDrawn() || !contentView_ || inGesture()) return;
    std::vector<Mark>& met = *framing_->closeUp.drawn;
    bool grown = false;
    for (const Mark& mark : drawn) {
        const auto same = std::ranges::find_if(met, [&](const Mark& m) { return m.point == mark.point; });
        if (same == met.end()) met.push_back(mark);
        else if (same->box.containsRect(mark.box)) continue;
        else same->box = same->box.unionWith(mark.box);
        grown = true;
    }
    if (!grown) return;
    framing_->fittedTo.reset();
    refitFraming();
}

bool OVMapScrollView::shows(const Placement& to, double rotation) const {
    const graphics::Point offset = scrollView_->contentOffset();
    return std::abs(std::remainder(holderAngle() - rotation, 2 * std::numbers::pi)) < 1e-9 &&
           std::abs(scrollView_->zoomScale() / to.zoom - 1) < 1e-9 && std::abs(offset.x - to.offset.x) < 0.25 &&
           std::abs(offset.y - to.offset.y) < 0.25;
}

bool OVMapScrollView::inGesture() const {
    const ui::ScrollView& inner = *scrollView_;
    return inner.isTracking() || inner.isDragging() || inner.isDecelerating() || inner.isZooming();
}

void OVMapScrollView::startMove(Framing framing, double duration) {
    foundation::assertMainThread();
    framing.fittedTo = fitAreaFor(framing);
    framing.endsAt = ui::currentMediaTime() + std::max(duration, 0.0);
    framing_ = std::move(framing);
    const Placement to = placementFor(*framing_);
    allowMoveTo(to);
    const double rotation = framing_->rotation;
    if (duration > 0) {
        const bool queued = OVMapScrollViewAnimator::hasActiveAnimation(*layer());
        animateMove(to, rotation, queued ? 0 : duration, queued ? duration : 0);
        return;
    }
    setHolderAngle(rotation);
    scrollView_->setZoomScale(to.zoom);
    scrollView_->setContentOffset(to.offset);
    if (const auto delegate = delegate_.lock()) delegate->mapScrollViewDidFinishAnimation(*this, false);
    if (const auto done = std::exchange(framing_->completion->run, nullptr)) done();
}

// The animators of a move share its completion; only the one it was last
// handed to runs it.
void OVMapScrollView::animateMove(const Placement& to, double rotation, double duration, double delay) {
    const auto completion = framing_->completion;
    const unsigned handedTo = ++completion->handedTo;
    OVMapScrollViewAnimator::animateWithDuration(duration, delay, weakSelf<OVMapScrollView>(), holderAngle(), rotation,
                                                 scrollView_->zoomScale(), to.zoom, scrollView_->contentOffset(),
                                                 to.offset, layer(), [completion, handedTo] {
                                                     if (completion->handedTo != handedTo) return;
                                                     if (const auto done = std::exchange(completion->run, nullptr))
                                                         done();
                                                 });
}

// The safe area changed size under a kept move: the move is fitted anew,
// over what is left of its animation or at once when it has ended.
void OVMapScrollView::refitFraming() {
    if (!framing_ || !contentView_) return;
    const graphics::Rect area = fitAreaFor(*framing_);
    if (framing_->fittedTo == area) return;
    framing_->fittedTo = area;
    const Placement to = placementFor(*framing_);
    allowMoveTo(to);
    const double left = framing_->endsAt - ui::currentMediaTime();
    if (left > 0 && OVMapScrollViewAnimator::hasActiveAnimation(*layer())) {
        animateMove(to, framing_->rotation, left, 0);
        return;
    }
    setHolderAngle(framing_->rotation);
    scrollView_->setZoomScale(to.zoom);
    scrollView_->setContentOffset(to.offset);
}

void OVMapScrollView::scrollToRect(const graphics::Rect& rect, double rotation, double maximumZoomScale,
                                   double duration) {
    scrollToRect(rect, rotation, maximumZoomScale, duration, nullptr);
}

void OVMapScrollView::scrollToRect(const graphics::Rect& rect, double rotation, double duration) {
    scrollToRect(rect, rotation, maximumZoomScale_, duration, nullptr);
}

void OVMapScrollView::cancelAnimations() {
    framing_.reset();
    std::vector<ui::LayerPtr> animators;
    for (const auto& sublayer : layer()->sublayers())
        if (dynamic_cast<OVMapScrollViewAnimator*>(sublayer.get())) animators.push_back(sublayer);
    for (const auto& animator : animators) animator->removeFromSuperlayer();
}

void OVMapScrollView::zoomByFactor(double factor, graphics::Point point) {
    if (!contentView_ || !(factor > 0)) return;
    const double side = scrollView_->bounds().size.width;
    const double inset = (side - side / factor) / 2;
    const graphics::Rect square = graphics::Rect{0, 0, side, side}.insetBy(inset, inset);
    const graphics::Rect area = holder_->convertRectToView(square, contentView_.get());
    const graphics::Point middle = area.center();
    graphics::Point shift{point.x - middle.x, point.y - middle.y};
    if (factor < 1) shift = {-shift.x, -shift.y};
    else shift = {shift.x / factor, shift.y / factor};
    scrollToRect(area.offsetBy(shift.x, shift.y), holderAngle(), kZoomByFactorDuration);
}

void OVMapScrollView::snapBackRotation() {
    const double zoom = scrollView_->zoomScale();
    const graphics::Point offset = scrollView_->contentOffset();
    OVMapScrollViewAnimator::animateWithDuration(kSnapBackDuration, 0, weakSelf<OVMapScrollView>(), holderAngle(), 0,
                                                 zoom, zoom, offset, offset, layer(), nullptr);
}

// ---- Inner scroll view

std::shared_ptr<ui::View> OVMapScrollView::viewForZoomingInScrollView(ui::ScrollView& /*scrollView*/) {
    return contentView_;
}

void OVMapScrollView::scrollViewDidZoom(ui::ScrollView& /*scrollView*/) {
    adjustScrollViewContentInset();
    tellDidScroll();
}

void OVMapScrollView::scrollViewDidScroll(ui::ScrollView& /*scrollView*/) { tellDidScroll(); }

// The user takes the map over: what a move framed is no longer kept, nor
// a kept point brought back.
void OVMapScrollView::scrollViewWillBeginDragging(ui::ScrollView& /*scrollView*/) {
    framing_.reset();
    keptPointDue_ = restClearDue_ = false;
}

void OVMapScrollView::scrollViewWillBeginZooming(ui::ScrollView& /*scrollView*/,
                                                 const std::shared_ptr<ui::View>& /*view*/) {
    framing_.reset();
    keptPointDue_ = restClearDue_ = false;
}

void OVMapScrollView::tellDidScroll() {
    if (const auto delegate = delegate_.lock()) delegate->mapScrollViewDidScroll(*this);
}

// ---- Gestures

bool OVMapScrollView::gestureRecognizerShouldRecognizeSimultaneouslyWith(ui::GestureRecognizer& /*recognizer*/,
                                                                         ui::GestureRecognizer& /*other*/) {
    return true;
}

void OVMapScrollView::singleTap(ui::GestureRecognizer& recognizer) {
    if (const auto delegate = delegate_.lock()) delegate->mapScrollViewWasTappedWithRecognizer(*this, recognizer);
}

void OVMapScrollView::doubleTap(ui::GestureRecognizer& recognizer) {
    if (scrollView_->zoomScale() < scrollView_->maximumZoomScale())
        zoomByFactor(2, recognizer.locationInView(contentView_.get()));
}

void OVMapScrollView::doubleTouchTap(ui::GestureRecognizer& recognizer) {
    if (scrollView_->zoomScale() > scrollView_->minimumZoomScale())
        zoomByFactor(0.5, recognizer.locationInView(contentView_.get()));
}

void OVMapScrollView::rotate(ui::RotationGestureRecognizer& recognizer) {
    const double r = recognizer.rotation();
    switch (recognizer.state()) {
    case ui::GestureRecognizerState::Began:
        framing_.reset();
        initialGestureRotation_ = holderAngle();
        initialGestureAcceptedRotation_ = initialGestureRotation_;
        break;
    case ui::GestureRecognizerState::Changed:
        if (recognizer.numberOfTouches() != 2) break;
        if (initialGestureAcceptedRotation_ == initialGestureRotation_) {
            if (std::abs(r) <= kRotationAcceptance) break;
            // Accepted from here on, without a jump.
            initialGestureAcceptedRotation_ = initialGestureRotation_ - r;
        }
        setHolderAngle(initialGestureAcceptedRotation_ + r);
        adjustScrollViewContentInset();
        tellDidScroll();
        break;
    case ui::GestureRecognizerState::Ended:
    case ui::GestureRecognizerState::Cancelled:
        if (std::abs(holderAngle()) < kRotationSnapBack) snapBackRotation();
        break;
    default: break;
    }
}

void OVMapScrollView::longPress(ui::GestureRecognizer& recognizer) {
    if (const auto delegate = delegate_.lock()) delegate->mapScrollViewWasLongPresssedWithRecognizer(*this, recognizer);
}

void OVMapScrollView::longDoublePress(ui::GestureRecognizer& recognizer) {
    if (const auto delegate = delegate_.lock())
        delegate->mapScrollViewWasLongDoublePressedWithRecognizer(*this, recognizer);
}

// ---- Animator

void OVMapScrollView::scrollViewAnimatorDidAnimate(OVMapScrollViewAnimator& animator) {
    if (animator.animatingRotation()) setHolderAngle(animator.mapRotation());
    if (animator.animatingScale()) scrollView_->setZoomScale(animator.mapScale());
    if (animator.animatingOffset()) scrollView_->setContentOffset(animator.mapOffset());
    tellDidScroll();
}

bool OVMapScrollView::animationDidFinish(OVMapScrollViewAnimator& /*animator*/, bool /*animated*/) {
    if (keptPointDue_ || restClearDue_) setNeedsLayout();
    if (const auto delegate = delegate_.lock()) delegate->mapScrollViewDidFinishAnimation(*this, true);
    return true;
}
