#include "Samples/MapWalk/MapWalkFrames.h"

#include "Classes/Annotations/OVUserAnnotationView.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Directions/OVDirectionsDestination.h"
#include "Classes/Directions/OVDirectionsRequest.h"
#include "Classes/Directions/OVDirectionsResponse.h"
#include "Classes/Directions/OVDirectionsSource.h"
#include "Classes/Location/OVLocationManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Layers/TiledLayer.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace samples {

namespace {

using foundation::RunLoop;

constexpr graphics::Rect kWindowFrame{0, 0, 480, 360};
// Network answers come from a real socket; none should take this long.
constexpr std::chrono::seconds kAnswerTimeout{30};

// Remembers when the content view has its surface.
class LoadWatcher : public OVMapContentViewDelegate {
public:
    void mapContentViewDidLoadSurface(OVMapContentView&, const foundation::ErrorPtr& error) override {
        loaded = true;
        this->error = error;
    }
    bool loaded = false;
    foundation::ErrorPtr error;
};

graphics::Point mapPoint(LKPoint metres) {
    return {metres.x * SampleEditorService::UnitsPerMeter, metres.y * SampleEditorService::UnitsPerMeter};
}

LKPoint centreOf(const Room& room) {
    LKPoint sum{0, 0};
    for (const LKPoint& point : room.outline) sum = {sum.x + point.x, sum.y + point.y};
    const double count = static_cast<double>(room.outline.size());
    return {sum.x / count, sum.y / count};
}

const Room& roomNamed(const SampleFloor& floor, const std::string& name) {
    for (const Room& room : floor.rooms())
        if (room.name == name) return room;
    throw std::runtime_error("the sample floor has no " + name);
}

std::string frameName(double secondsIntoWalk) {
    char name[32];
    std::snprintf(name, sizeof name, "map-%03lds.png", std::lround(secondsIntoWalk));
    return name;
}

} // namespace

MapWalkFrames::MapWalkFrames(const SampleFloor& floor, const SampleEditorService& service,
                             std::filesystem::path directory, double walkStart)
    : floor_(floor), directory_(std::move(directory)), walkStart_(walkStart), nextFrame_(walkStart + FrameInterval),
      appKey_(OVEditorKey::keyWithIdentifier(service.appIdentifier())),
      mapKey_(OVEditorKey::keyForMap(service.mapIdentifier(), service.appIdentifier())),
      annotations_(std::make_shared<OVAnnotationManager>(mapKey_)) {}

MapWalkFrames::~MapWalkFrames() {
    overlayController_->setShowsBeaconSignals(false);
    routeController_->setRoute(nullptr);
    ui::TiledLayer::drainTileQueue();
    if (view_) view_->removeFromSuperview();
    RunLoop::main().runPendingTasks();
}

void MapWalkFrames::prepare() {
    std::filesystem::create_directories(directory_);
    window_ = std::make_shared<ui::Window>(kWindowFrame);
    window_->setBackgroundColor(graphics::Color::white());
    window_->makeKeyAndVisible();

    annotations_->setDelegate(markers_);
    addPlacemarks();
    user_->setMapKey(mapKey_);
    user_->setUpdating(true);

    overlayController_->setRouteController(routeController_);
    overlayController_->setOverlayView(overlays_);
    overlayController_->setMapKey(mapKey_);
    overlayController_->setShowsBeaconSignals(true);
    locationController_->setAppKey(appKey_);
    routeController_->setLocationController(locationController_);

    const auto watcher = std::make_shared<LoadWatcher>();
    loadWatcher_ = watcher;
    view_ = OVMapContentView::create(mapKey_, window_->bounds());
    view_->setDelegate(watcher);
    view_->setAnnotationManager(annotations_);
    view_->setOverlayView(overlays_);
    view_->setRouteController(routeController_);
    window_->addSubview(view_);
    if (!RunLoop::main().runUntil([&] { return watcher->loaded; }, kAnswerTimeout) || watcher->error)
        throw std::runtime_error("the map did not load" +
                                 (watcher->error ? ": " + watcher->error->localizedDescription() : std::string()));

    const LKPoint entrance = floor_.route().front().point;
    const OVRoutePtr route = requestRoute(mapPoint(entrance), mapPoint(centreOf(roomNamed(floor_, "Kitchen"))));
    if (!route) throw std::runtime_error("the editor service gave no route from the entrance to the kitchen");
    summary_.firstRouteSteps = route->stepCount();
    summary_.firstRouteMetres = route->distance();
    routeController_->setRoute(route);
    countRouteChanges();
}

void MapWalkFrames::addPlacemarks() {
    const auto placemark = [&](const std::string& name, LKPoint at, graphics::Color color) {
        auto placemark = std::make_shared<OVPlacemark>(mapKey_, mapPoint(at));
        placemark->setKey(OVEditorKey::keyForPlacemark(name, mapKey_));
        placemark->setName(name);
        placemark->setColor(color);
        return placemark;
    };
    std::vector<OVAnnotationPtr> placemarks{
        placemark("Entrance", floor_.route().front().point, graphics::Color{0.85, 0.3, 0.2, 1})};
    for (const Room& room : floor_.rooms()) {
        if (room.name == "Corridor") continue;
        const bool kitchen = room.name == "Kitchen";
        placemarks.push_back(
            placemark(room.name, centreOf(room),
                      kitchen ? graphics::Color{0.2, 0.55, 0.3, 1} : graphics::Color{0.35, 0.45, 0.6, 1}));
    }
    summary_.placemarks = placemarks.size();
    annotations_->addAnnotations(placemarks);
    annotations_->addAnnotation(user_);
}

OVRoutePtr MapWalkFrames::requestRoute(graphics::Point from, graphics::Point to) {
    auto request = std::make_shared<OVDirectionsRequest>();
    request->setApp(appKey_);
    // From the user's location, so that the route controller follows the user.
    request->setSource(OVDirectionsSource::sourceWithCurrentLocation());
    request->setDestination(OVDirectionsDestination::destinationWithMapKey(mapKey_, to));
    auto here = std::make_shared<OVLocation>();
    here->setMapKey(mapKey_);
    here->setPoint(from);
    OVRoutePtr route;
    bool answered = false;
    request->buildRequest(
        here,
        [&](const foundation::JSON& reply) {
            const auto response = OVDirectionsResponse::directionsResponseWithJSON(reply, request);
            if (response->routes() && !response->routes()->empty()) route = response->routes()->front();
            answered = true;
        },
        [&](const foundation::ErrorPtr&) { answered = true; });
    RunLoop::main().runUntil([&] { return answered; }, kAnswerTimeout);
    return route;
}

void MapWalkFrames::walkWillDeliverRanging(double /*walkTime*/, std::vector<location::BeaconPtr>& /*heard*/) {}

void MapWalkFrames::walkDidMakeFix(double /*walkTime*/, const OVLocationPtr& location) {
    if (!location || !location->mapKey() || !location->mapKey()->isEqualToKey(mapKey_)) return;
    ++summary_.fixesShown;
    user_->setLocation(location);
    user_->setPoint(location->point());
    if (const auto marker = std::dynamic_pointer_cast<OVUserAnnotationView>(annotations_->viewForAnnotation(user_))) {
        marker->setMapZoomScale(view_->scrollView()->zoomScale());
        marker->setLocation(location);
    }
    // The route controller follows the user as the location manager tells
    // it, and a new route starts from the application's last location.
    OVLocationManager::cachedLastLocations()[appKey_] = location;
    locationController_->locationManager(*locationController_->locationManager(), location);
}

void MapWalkFrames::walkDidReach(double walkTime) {
    // A new route comes from a real socket: let it land before the clock
    // moves on, as the user's phone would not notice the wait.
    RunLoop::main().runUntil([&] { return !routeController_->reroutingOperation(); }, kAnswerTimeout);
    countRouteChanges();
    if (walkTime + 1e-9 < nextFrame_) return;
    drawFrame(frameName(nextFrame_ - walkStart_));
    nextFrame_ += FrameInterval;
}

void MapWalkFrames::countRouteChanges() {
    const OVRoutePtr route = routeController_->route();
    if (route && route != lastRoute_) ++summary_.routes;
    const long step = routeController_->routeStepIndex();
    if (route == lastRoute_ && step != lastStepIndex_) ++summary_.stepChanges;
    lastRoute_ = route;
    lastStepIndex_ = step;
}

MapWalkSummary MapWalkFrames::finish() {
    drawFrame("map-end.png");
    summary_.beaconCircles = overlayController_->beaconOverlays().size();
    summary_.markers = 0;
    for (const OVAnnotationPtr& annotation : annotations_->annotations())
        summary_.markers += annotations_->viewForAnnotation(annotation) != nullptr;
    return summary_;
}

void MapWalkFrames::drawFrame(const std::string& name) {
    const auto began = std::chrono::steady_clock::now();
    RunLoop::main().runPendingTasks();
    overlays_->setMapZoomScale(view_->scrollView()->zoomScale());
    window_->layoutIfNeeded();
    const ui::Renderer renderer(Scale);
    // The first pass asks for the tiles in view, the second draws them.
    renderer.renderView(*window_);
    ui::TiledLayer::drainTileQueue();
    const auto image = renderer.renderView(*window_);
    const auto png = image ? image->pngData() : std::nullopt;
    const std::filesystem::path path = directory_ / name;
    foundation::ErrorPtr error;
    if (!png || !png->writeToFile(path.string(), true, &error))
        throw std::runtime_error("could not write " + path.string() +
                                 (error ? ": " + error->localizedDescription() : std::string()));
    summary_.frames.push_back(path);
    summary_.drawingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

} // namespace samples
