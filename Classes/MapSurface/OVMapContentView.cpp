#include "Classes/MapSurface/OVMapContentView.h"

#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsController.h"
#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsMessage.h"
#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVPointAnnotation.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/MainThread.h"
#include "controls/Categories/ViewSafeAreaInsets.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

bool OVOnlyDragSelectedAnnotation = false;

namespace {

constexpr long kMapLoadErrorCode = 4001;
constexpr long kInvalidMapErrorCode = 8001;
constexpr long kSurfaceErrorCode = 8002;
const char* const kInvalidMapDescription = "This map can't be loaded because it's missing or invalid.";

} // namespace

std::shared_ptr<OVMapContentView> OVMapContentView::create(OVEditorKeyPtr mapKey, const graphics::Rect& frame) {
    foundation::assertMainThread();
    auto view = std::shared_ptr<OVMapContentView>(new OVMapContentView(std::move(mapKey), frame));
    view->startLoading();
    return view;
}

OVMapContentView::OVMapContentView(OVEditorKeyPtr mapKey, const graphics::Rect& frame)
    : ui::View(frame), mapKey_(std::move(mapKey)) {}

OVMapContentView::~OVMapContentView() = default;

void OVMapContentView::startLoading() {
    const std::weak_ptr<OVMapContentView> weak = weakSelf<OVMapContentView>();
    mapLoadOperation_ = OVMap::getMap(
        mapKey_,
        [weak](const OVMapPtr& map) {
            if (const auto self = weak.lock()) self->mapArrived(map, nullptr);
        },
        [weak](const foundation::ErrorPtr& error) {
            if (const auto self = weak.lock())
                self->mapArrived(
                    nullptr, error ? error : ErrorHelpers::ovd_errorWithOrvaneErrorCode(kMapLoadErrorCode, nullptr));
        });
}

ui::ViewPtr OVMapContentView::surfaceView() const {
    if (mapSVGView_) return mapSVGView_;
    return mapImageView_;
}

void OVMapContentView::sendEvent(const std::string& event, std::optional<double> value) const {
    const auto controller = OVAnalyticsController::sharedController();
    if (!controller) return;
    std::optional<std::string> app;
    if (map_ && map_->key()) app = map_->key()->identifier();
    controller->send(OVAnalyticsMessage::createWithSDKEvent(event, value, app));
}

// ---- Loading

void OVMapContentView::mapArrived(const OVMapPtr& map, foundation::ErrorPtr error) {
    foundation::assertMainThread();
    if (!error && (!map || map->isInvalid())) {
        OVLogInfo("Map is marked as invalid, probably due to missing image or GPS reference points.");
        const foundation::JSON userInfo = {
            {foundation::LocalizedDescriptionKey, ErrorHelpers::localizedString(kInvalidMapDescription)}};
        error = ErrorHelpers::ovd_errorWithOrvaneErrorCode(kInvalidMapErrorCode, &userInfo);
    }
    const auto delegate = delegate_.lock();
    if (error) {
        if (delegate) {
            delegate->mapContentViewDidLoadMap(*this, nullptr, error);
            sendEvent("mapContentView:didLoadMap:withError:", -1);
        }
        return;
    }
    map_ = map;
    if (delegate) {
        delegate->mapContentViewDidLoadMap(*this, map_, nullptr);
        sendEvent("mapContentView:didLoadMap:withError:", 0);
    }
    if (map_->svgURL()) {
        mapSVGView_ = OVSVGTiledMapView::create(map_);
        mapSVGView_->setDelegate(weakSelf<OVMapContentView>());
    } else if (map_->imageURL()) {
        mapImageView_ = std::make_shared<OVURLImageView>();
        mapImageView_->setFrame({{0, 0}, map_->size()});
        mapImageView_->setDisableAutoSizeAdjustment(true);
        mapImageView_->setImageURL(map_->imageURL());
        mapImageView_->setDelegate(weakSelf<OVMapContentView>());
    }
}

void OVMapContentView::surfaceLoaded(const foundation::ErrorPtr& error) {
    foundation::assertMainThread();
    const auto delegate = delegate_.lock();
    const ui::ViewPtr surface = surfaceView();
    if (error || !surface || !map_) {
        if (delegate) {
            delegate->mapContentViewDidLoadSurface(
                *this, error ? error : ErrorHelpers::ovd_errorWithOrvaneErrorCode(kSurfaceErrorCode, nullptr));
            sendEvent("mapContentView:didLoaSurfaceWithError:", -1);
        }
        return;
    }
    const double maximumZoomScale = map_->zoomScaleWithLevel(map_->maxZoomLevel());
    if (!scrollView_) {
        scrollView_ = OVMapScrollView::create(bounds(), surface);
        scrollView_->setDelegate(weakSelf<OVMapContentView>());
        scrollView_->setFrame(safeBounds(*this));
        scrollView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        scrollView_->setMaximumZoomScale(maximumZoomScale);
        applyFitInsets();
        addSubview(scrollView_);
    } else {
        scrollView_->setContentView(surface);
        scrollView_->setMaximumZoomScale(maximumZoomScale);
    }
    scrollView_->setNeedsLayout();
    scrollView_->layoutIfNeeded();

    if (overlayView_) {
        overlayView_->setFrame(surface->bounds());
        surface->addSubview(overlayView_);
    }
    if (const auto manager = annotationManager_.lock()) {
        manager->setAnnotationViewDelegate(weakSelf<OVMapContentView>());
        manager->setFrame(surface->bounds());
        surface->addSubview(manager);
    }
    setNeedsLayout();
    if (routeController_) {
        routeController_->addObserver(sharedSelf<OVMapContentView>());
        observeLocationController();
        if (routeController_->route()) routeControllerRouteDidChange(*routeController_, true);
    }
    if (delegate) {
        delegate->mapContentViewDidLoadSurface(*this, nullptr);
        sendEvent("mapContentView:didLoaSurfaceWithError:", 0);
    }
}

void OVMapContentView::observeLocationController() {
    foundation::assertMainThread();
    const OVLocationControllerPtr current = routeController_ ? routeController_->locationController() : nullptr;
    const OVLocationControllerPtr observed = observedLocations_.lock();
    if (current == observed) return;
    if (observed) observed->removeObserver(this);
    observedLocations_ = current;
    if (current) current->addObserver(sharedSelf<OVMapContentView>());
}

// A floor the route does not cross is shown whole: there is no part of the
// route to keep legible.
void OVMapContentView::scrollToOverview(std::vector<OVMapScrollView::Mark> drawn) {
    foundation::assertMainThread();
    const auto surface = surfaceView();
    if (!scrollView_ || !surface) return;
    std::optional<OVMapScrollView::CloseUp> closeUp = routeCloseUp();
    if (closeUp) closeUp->drawn = std::move(drawn);
    scrollView_->scrollToRectInRoom(overviewRect(), 0, scrollView_->maximumZoomScale(), kOverviewDuration,
                                    closeUp.value_or(OVMapScrollView::CloseUp{}));
}

// No less than a step's least zoom, and on this surface the route's points
// here and the user's dot (kept first, then the route's end here); none
// without a route or where it does not cross this surface.
std::optional<OVMapScrollView::CloseUp> OVMapContentView::routeCloseUp() const {
    const OVRoutePtr route = routeController_ ? routeController_->route() : nullptr;
    if (!route || !map_ || !route->steps()) return std::nullopt;
    std::vector<graphics::Point> points;
    for (const OVRouteStepPtr& step : *route->steps())
        if (step && step->mapKey() && mapKey_ && step->mapKey()->isEqualToKey(mapKey_))
            for (const graphics::Point& point : pointsArray(step->path())) points.push_back(point);
    if (points.empty()) return std::nullopt;
    const double legible = map_->zoomScaleWithLevel(kRouteStepMinimumZoomLevel);
    std::vector<graphics::Point> keptFirst{points.front(), points.back()};
    if (const auto dot = steeringDot()) {
        points.push_back(*dot);
        keptFirst.front() = *dot;
    }
    graphics::Rect kept{points.front(), {0, 0}};
    for (const graphics::Point& point : points) kept = kept.unionWith(graphics::Rect{point, {0, 0}});
    return OVMapScrollView::CloseUp{0, kept, 0, legible, std::move(keptFirst)};
}

// ---- Answers to the annotation layer

void OVMapContentView::setControlsFrames(std::vector<graphics::Rect> frames) {
    if (frames == controlsFrames_) return;
    controlsFrames_ = std::move(frames);
    applyFitInsets();
}

// The whole surface as the first layout shows it: the safe area's worth of
// map at the minimum zoom, which keeps the room around it clear.
graphics::Rect OVMapContentView::overviewRect() const {
    const graphics::Rect surface = surfaceView()->bounds();
    const double zoom = scrollView_->scrollView()->minimumZoomScale();
    if (!(zoom > 0)) return surface;
    const graphics::Size safe = safeBounds(*scrollView_).size;
    const graphics::Size shown{safe.width / zoom, safe.height / zoom};
    return {surface.midX() - shown.width / 2, surface.midY() - shown.height / 2, shown.width, shown.height};
}

void OVMapContentView::setMarkerRoom(const graphics::EdgeInsets& room) {
    if (room == markerRoom_) return;
    markerRoom_ = room;
    applyFitInsets();
}

void OVMapContentView::setCoveredHeight(double height) {
    if (height == coveredHeight_) return;
    coveredHeight_ = height;
    applyFitInsets();
}

void OVMapContentView::setRestingAreaSize(std::optional<graphics::Size> size) {
    if (size == restingAreaSize_) return;
    restingAreaSize_ = size;
    applyFitInsets();
}

void OVMapContentView::applyFitInsets() {
    if (!scrollView_) return;
    scrollView_->setRestingAreaSize(restingAreaSize_);
    const graphics::EdgeInsets controls = fitInsetsClearOfControls();
    const graphics::EdgeInsets& room = markerRoom_;
    scrollView_->setMarkerRoom(room);
    scrollView_->setFitInsets({controls.top + room.top, controls.left + room.left, controls.bottom + room.bottom,
                               controls.right + room.right});
    // The scroll view lies in the safe area.
    const double belowScrollView = bounds().maxY() - safeBounds(*this).maxY();
    scrollView_->setCoveredInsets({0, 0, std::max(0.0, coveredHeight_ - belowScrollView), 0});
}

// Each control is cleared by a band across the map on its side, either
// along the top or bottom or along the left or right edge; of every way to
// choose, the one that fits the surface largest. A control that reaches
// across the map's middle from left to right (a centred label at the top or
// bottom) is cleared along the top or bottom, and one that reaches across
// it from top to bottom, along its side: a band the other way would take
// more than half the map. One that reaches across both ways may go either.
graphics::EdgeInsets OVMapContentView::fitInsetsClearOfControls() const {
    // Where the scroll view lies, whatever a floor change's scaling does to its frame.
    const graphics::Rect area = safeBounds(*this);
    std::vector<graphics::Rect> over;
    for (const graphics::Rect& frame : controlsFrames_)
        if (frame.intersects(area)) over.push_back(frame.intersection(area));
    const ui::ViewPtr surface = surfaceView();
    if (over.empty() || !surface) return {};
    const graphics::Size plan = surface->bounds().size;
    if (!(plan.width > 0 && plan.height > 0)) return {};

    const graphics::EdgeInsets& room = markerRoom_;
    const unsigned ways = over.size() > kMaxControlsCleared ? 1u : 1u << over.size();
    graphics::EdgeInsets best;
    double bestScale = -1;
    const auto across = [](double min, double middle, double max) { return min < middle && middle < max; };
    for (unsigned sides = 0; sides < ways; ++sides) {
        graphics::EdgeInsets insets;
        bool possible = true;
        for (std::size_t i = 0; i < over.size(); ++i) {
            const graphics::Rect& f = over[i];
            const bool side = sides & (1u << i);
            const bool acrossWidth = across(f.minX(), area.midX(), f.maxX());
            const bool acrossHeight = across(f.minY(), area.midY(), f.maxY());
            if (acrossWidth != acrossHeight && side == acrossWidth) possible = false;
            if (side) {
                if (f.center().x < area.center().x) insets.left = std::max(insets.left, f.maxX() - area.minX());
                else insets.right = std::max(insets.right, area.maxX() - f.minX());
            } else if (f.center().y < area.center().y) {
                insets.top = std::max(insets.top, f.maxY() - area.minY());
            } else {
                insets.bottom = std::max(insets.bottom, area.maxY() - f.minY());
            }
        }
        if (!possible) continue;
        const double width = area.size.width - insets.left - insets.right - room.left - room.right;
        const double height = area.size.height - insets.top - insets.bottom - room.top - room.bottom;
        const double scale = std::min(width / plan.width, height / plan.height);
        if (scale > bestScale) {
            bestScale = scale;
            best = insets;
        }
    }
    return best;
}

ui::ViewPtr OVMapContentView::viewportForAnnotationManager(OVAnnotationManager&) {
    return sharedSelf<OVMapContentView>();
}

graphics::AffineTransform OVMapContentView::contentTransformForAnnotationManager(OVAnnotationManager&) {
    return scrollView_ ? scrollView_->contentTransform() : graphics::AffineTransform{0, 0, 0, 0, 0, 0};
}

double OVMapContentView::zoomLevelForAnnotationManager(OVAnnotationManager&) {
    if (!map_ || !scrollView_) return 0;
    return map_->zoomLevelWithScale(scrollView_->zoomScale());
}

// ---- Surface reports

graphics::Size OVMapContentView::viewportSizeForSVGTiledMapView(OVSVGTiledMapView&) {
    return scrollView_ ? scrollView_->frame().size : graphics::Size{};
}

void OVMapContentView::SVGTiledMapViewDidLoad(OVSVGTiledMapView&) { surfaceLoaded(nullptr); }

void OVMapContentView::SVGTiledMapView(OVSVGTiledMapView&, const foundation::ErrorPtr& error) {
    surfaceLoaded(error ? error : ErrorHelpers::ovd_errorWithOrvaneErrorCode(kSurfaceErrorCode, nullptr));
}

void OVMapContentView::URLImageViewDidLoadImage(OVURLImageView&) { surfaceLoaded(nullptr); }

void OVMapContentView::URLImageView(OVURLImageView&, const foundation::ErrorPtr& error) {
    surfaceLoaded(error ? error : ErrorHelpers::ovd_errorWithOrvaneErrorCode(kSurfaceErrorCode, nullptr));
}

// ---- Scroll view reports and gestures

void OVMapContentView::mapScrollViewDidScroll(OVMapScrollView&) {
    if (const auto manager = annotationManager_.lock()) manager->setNeedsLayout();
    if (const auto delegate = delegate_.lock()) {
        delegate->mapContentViewVisibleMapRectDidChange(*this, false);
        sendEvent("mapContentView:visibleMapRectDidChange:");
    }
}

// A move made at once that only turns the map scrolls nothing: the markers
// are laid out again here, or they would stay turned with the old angle.
bool OVMapContentView::mapScrollViewDidFinishAnimation(OVMapScrollView&, bool animated) {
    if (const auto manager = annotationManager_.lock()) manager->setNeedsLayout();
    if (const auto delegate = delegate_.lock()) delegate->mapContentViewVisibleMapRectDidChange(*this, animated);
    return true;
}

graphics::Point OVMapContentView::mapPointOf(const ui::GestureRecognizer& recognizer) const {
    if (const auto manager = annotationManager_.lock()) return recognizer.locationInView(manager.get());
    return recognizer.locationInView(surfaceView().get());
}

void OVMapContentView::selectAnnotation(const OVAnnotationPtr& annotation) const {
    if (const auto manager = annotationManager_.lock()) manager->setSelectedAnnotation(annotation, true);
}

void OVMapContentView::mapScrollViewWasTappedWithRecognizer(OVMapScrollView&, ui::GestureRecognizer& recognizer) {
    foundation::assertMainThread();
    const graphics::Point point = mapPointOf(recognizer);
    const auto manager = annotationManager_.lock();
    const auto delegate = delegate_.lock();
    OVAnnotationViewPtr view = manager ? manager->annotationAtPoint(point, false) : nullptr;
    if (view && delegate) {
        view = delegate->mapContentViewWillSelectAnnotationView(*this, view);
        sendEvent("mapContentView:willSelectAnnotationView:");
    }
    selectAnnotation(view ? view->annotation() : nullptr);
    if (view || !overlayView_ || !scrollView_) return;

    const auto surface = surfaceView();
    const graphics::Rect visible = surface->convertRectFromView(scrollView_->bounds(), scrollView_.get());
    const float tolerance =
        kOverlayTapTolerance * static_cast<float>(std::min(visible.size.width, visible.size.height));
    OVPathOverlayPtr overlay = overlayView_->overlayAtPoint(point, tolerance);
    if (!overlay || !delegate) return;
    overlay = delegate->mapContentViewWillTapOverlay(*this, overlay);
    sendEvent("mapContentView:willTapOverlayView:");
    if (overlay) delegate->mapContentViewDidTapOverlay(*this, overlay);
}

void OVMapContentView::mapScrollViewWasLongPresssedWithRecognizer(OVMapScrollView&, ui::GestureRecognizer& recognizer) {
    foundation::assertMainThread();
    const auto state = recognizer.state();
    const graphics::Point point = mapPointOf(recognizer);
    const auto manager = annotationManager_.lock();
    if (state == ui::GestureRecognizerState::Began && !draggingAnnotationView_) {
        const OVAnnotationViewPtr view = manager ? manager->annotationAtPoint(point, true) : nullptr;
        if (!view && longPressMap_) longPressMap_(state, point);
        const OVAnnotationPtr selected = manager ? manager->selectedAnnotation() : nullptr;
        if ((!view || view->annotation() != selected) && OVOnlyDragSelectedAnnotation) {
            selectAnnotation(view ? view->annotation() : nullptr);
            return;
        }
        selectAnnotation(nullptr);
        if (!view) return;
        draggingAnnotationView_ = view;
        draggingAnnotationWasDragged_ = false;
        const graphics::Point center = view->center();
        draggingAnnotationOffset_ = {center.x - point.x, center.y - point.y};
        view->setDragState(OVAnnotationViewDragStateStarting, true);
        return;
    }
    if (state == ui::GestureRecognizerState::Changed && draggingAnnotationView_) {
        draggingAnnotationView_->setCenter(
            {point.x + draggingAnnotationOffset_.x, point.y + draggingAnnotationOffset_.y});
        draggingAnnotationWasDragged_ = true;
        return;
    }
    if (state == ui::GestureRecognizerState::Ended && draggingAnnotationView_) {
        const auto view = draggingAnnotationView_;
        view->setDragState(
            draggingAnnotationWasDragged_ ? OVAnnotationViewDragStateEnding : OVAnnotationViewDragStateCanceling, true);
        draggingAnnotationView_.reset();
        return;
    }
    if (longPressMap_) longPressMap_(state, point);
}

void OVMapContentView::annotationView(const std::shared_ptr<OVAnnotationView>& view, OVAnnotationViewDragState newState,
                                      OVAnnotationViewDragState oldState) {
    foundation::assertMainThread();
    if (view && view == draggingAnnotationView_ && newState == OVAnnotationViewDragStateNone &&
        (oldState == OVAnnotationViewDragStateEnding || oldState == OVAnnotationViewDragStateCanceling)) {
        if (oldState == OVAnnotationViewDragStateEnding) {
            // The centre is in the annotation layer's coordinates, the
            // offset in the view's own.
            const auto manager = annotationManager_.lock();
            const ui::ViewPtr layer = manager ? ui::ViewPtr(manager) : view->superview();
            graphics::Point local = view->convertPointFromView(view->center(), layer.get());
            const graphics::Point offset = view->centerOffset();
            local = {local.x - offset.x, local.y - offset.y};
            const graphics::Point dropped = view->convertPointToView(local, layer.get());
            if (const auto point = std::dynamic_pointer_cast<OVPointAnnotation>(view->annotation()))
                point->setPoint(dropped);
        }
        selectAnnotation(view->annotation());
        draggingAnnotationView_.reset();
        draggingAnnotationWasDragged_ = false;
        draggingAnnotationOffset_ = {0, 0};
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->mapContentViewAnnotationViewDidChangeDragState(*this, view, newState, oldState);
        sendEvent("mapContentView:annotationView:didChangeDragState:");
    }
}

void OVMapContentView::mapScrollViewWasLongDoublePressedWithRecognizer(OVMapScrollView&,
                                                                       ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureRecognizerState::Began) return;
    if (const auto delegate = delegate_.lock()) {
        delegate->mapContentViewWasLongDoublePressed(*this);
        sendEvent("mapContentViewWasLongDoublePressed:");
    }
}

// ---- Following the route

bool OVMapContentView::currentStepIsOnThisMap() const {
    const auto step = routeController_ ? routeController_->routeStep() : nullptr;
    return step && step->mapKey() && mapKey_ && step->mapKey()->isEqualToKey(mapKey_);
}

bool OVMapContentView::showsRouteStep() const {
    return stepRect_ && scrollView_ && map_ && scrollView_->framedRect() == stepRect_ && currentStepIsOnThisMap();
}

std::optional<graphics::Point> OVMapContentView::steeringDot() const {
    const OVLocationControllerPtr& locations = routeController_ ? routeController_->locationController() : nullptr;
    const OVLocationPtr location = locations ? locations->location() : nullptr;
    if (!location || location->isExpired() || !location->mapKey() || !location->mapKey()->isEqualToKey(mapKey_))
        return std::nullopt;
    // The route's start follows the location controller only when the user
    // asked for a route from where they are.
    if (routeController_->source() != locations) return std::nullopt;
    return routeController_->displayPointForLocation(location);
}

void OVMapContentView::routeControllerRouteDidChange(OVRouteController& controller, bool animated) {
    foundation::assertMainThread();
    if (scrollView_) scrollView_->setExtraPadding(controller.route() ? bounds().size.width / 2 : 0);
    stepRect_.reset();
    if (routeController_ && routeController_->route()) {
        if (currentStepIsOnThisMap()) {
            routeControllerRouteStepIndexDidChange(controller, animated);
            return;
        }
        // Another floor, shown during the route, comes as close as its steps
        // would: the whole floor's fit in the room the cards and the sheet
        // leave is far smaller than at rest. One the route does not cross
        // is shown about its middle, or whole while the overview shows (the
        // step cards hidden), as the overview shows it.
        const auto surface = surfaceView();
        if (!scrollView_ || !surface || !map_) return;
        const double legible = map_->zoomScaleWithLevel(kRouteStepMinimumZoomLevel);
        const auto middle = controller.directionsControlVisible()
                                ? OVMapScrollView::CloseUp{0, surface->bounds(), 0, legible, {}}
                                : OVMapScrollView::CloseUp{};
        scrollView_->scrollToRectInRoom(overviewRect(), 0, scrollView_->maximumZoomScale(),
                                        animated ? kOverviewDuration : 0, routeCloseUp().value_or(middle));
        return;
    }
    const auto surface = surfaceView();
    if (scrollView_ && surface)
        scrollView_->scrollToRectInRoom(overviewRect(), 0, scrollView_->maximumZoomScale(),
                                        animated ? kOverviewDuration : 0);
}

// What a step keeps in view: its path, and the user's dot while the user is
// on it, where it steers (the route's end is its last step's end). In the
// axes the step turns the map to, their box made square and grown by
// kRouteStepMargin on every side is what the step shows; a map too small to
// show that at kRouteStepMinimumZoomLevel comes that close, cutting into the
// margin, as long as the box and the markers at its edges stay in the room.
// It is never shown smaller than that level (where the floor fits the view
// larger): a step too long for the room there keeps the user's dot (or the
// step's start) and where it leads in the room, and runs off beyond them.
OVMapContentView::StepFraming OVMapContentView::stepFraming(const OVRouteStep& step, double rotation) const {
    std::vector<graphics::Point> kept = pointsArray(step.path());
    const double margin = kRouteStepMargin * map_->unitsPerMeter();
    if (kept.empty()) return {step.pathBoundsSafe().insetBy(-margin, -margin), {}};
    std::vector<graphics::Point> keptFirst{kept.front(), kept.back()};
    const auto dot = steeringDot();
    if (dot && routeController_->userStepIndex() == routeController_->routeStepIndex()) {
        kept.push_back(*dot);
        keptFirst.front() = *dot;
    }

    const double cosine = std::cos(rotation);
    const double sine = std::sin(rotation);
    constexpr double far = std::numeric_limits<double>::infinity();
    double minX = far, minY = far, maxX = -far, maxY = -far;
    for (const graphics::Point& p : kept) {
        const double x = p.x * cosine - p.y * sine;
        const double y = p.x * sine + p.y * cosine;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // The box's centre, turned back into map axes.
    const double x = (minX + maxX) / 2;
    const double y = (minY + maxY) / 2;
    const graphics::Point centre{x * cosine + y * sine, -x * sine + y * cosine};
    const double side = std::max(maxX - minX, maxY - minY);
    const auto square = [&](double length) {
        return graphics::Rect{centre.x - length / 2, centre.y - length / 2, length, length};
    };
    const double legible = map_->zoomScaleWithLevel(kRouteStepMinimumZoomLevel);
    return {square(side + 2 * margin), {legible, square(side), kRouteStepMarkerRoom, legible, std::move(keptFirst)}};
}

void OVMapContentView::routeControllerRouteStepIndexDidChange(OVRouteController&, bool animated) {
    foundation::assertMainThread();
    stepRect_.reset();
    if (!routeController_ || !routeController_->directionsControlVisible() || !currentStepIsOnThisMap()) return;
    if (!scrollView_ || !map_) return;
    const OVRouteStepPtr step = routeController_->routeStep();
    const double duration = animated ? kRouteStepDuration : 0;
    const double rotation = step->heading();
    const StepFraming framing = stepFraming(*step, rotation);
    stepRect_ = framing.rect;
    followsTheDot_ = true;
    const auto delegate = delegate_.lock();
    const auto chosen = delegate ? delegate->mapContentViewWillScrollToRect(*this, framing.rect, step) : std::nullopt;
    if (chosen) {
        // A rectangle of the delegate's own is shown as it is.
        stepRect_ = *chosen;
        followsTheDot_ = *chosen == framing.rect;
        scrollView_->scrollToRectInRoom(*chosen, rotation, scrollView_->maximumZoomScale(), duration,
                                        followsTheDot_ ? framing.closeUp : OVMapScrollView::CloseUp{});
        sendEvent("mapContentView:willScrollToRect:forRouteStep:");
    } else {
        scrollView_->scrollToRectInRoom(framing.rect, rotation, map_->zoomScaleWithLevel(kRouteStepZoomLevel), duration,
                                        framing.closeUp);
    }
    // A marker chosen meanwhile stays in view, turned with the step.
    scrollView_->bringKeptPointBack();
}

// The step framed again around the dot where it now stands. Where the step
// lies whole in the room this leaves the map where it is; a step too long
// for it moves on with the dot, which stays in the room, ahead of it as
// much of the step as the room holds. Not while the user browses another
// step or a marker is chosen (the map stays about it; following takes up
// again once it goes), nor once the map shows anything else (the user
// moved it, the overview).
void OVMapContentView::routeControllerUserStepIndexAndPercentageDidChange(OVRouteController&) {
    foundation::assertMainThread();
    followTheDot();
}

// The route controller has heard of the location first (it follows the
// location controller's point), so the dot is drawn where it stands now.
void OVMapContentView::locationControllerDidUpdateLocation(OVLocationController& controller, const OVLocationPtr&) {
    foundation::assertMainThread();
    if (routeController_ && routeController_->route() && &controller == routeController_->locationController().get())
        followTheDot();
}

void OVMapContentView::followTheDot() {
    if (!routeController_ || !followsTheDot_ || !showsRouteStep()) return;
    if (scrollView_->pointKeptInView()) return;
    if (routeController_->userStepIndex() != routeController_->routeStepIndex()) return;
    const OVRouteStepPtr step = routeController_->routeStep();
    const StepFraming framing = stepFraming(*step, step->heading());
    stepRect_ = framing.rect;
    scrollView_->reframeInRoom(framing.rect, framing.closeUp, kRouteFollowDuration);
}

void OVMapContentView::routeControllerDirectionsControlVisibilityDidChange(OVRouteController& controller) {
    routeControllerRouteStepIndexDidChange(controller, true);
}
