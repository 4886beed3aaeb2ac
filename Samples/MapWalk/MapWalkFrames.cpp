#include "Samples/MapWalk/MapWalkFrames.h"

#include "Classes/Annotations/OVNamedMarker.h"
#include "Classes/Annotations/OVUserAnnotationView.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Location/OVLocationManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Layers/Compositor.h"
#include "Platform/UI/Layers/TiledLayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace samples {

namespace {

using foundation::RunLoop;

constexpr graphics::Rect kWindowFrame{0, 0, 480, 360};
// Points kept clear round the plan, for the beacons and markers at its walls.
constexpr double kPlanMargin = 16;
// Network answers come from a real socket; none should take this long.
constexpr std::chrono::seconds kAnswerTimeout{30};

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
      scene_(service, kWindowFrame) {}

MapWalkFrames::~MapWalkFrames() = default;

void MapWalkFrames::prepare() {
    std::filesystem::create_directories(directory_);
    placemarks_ = placemarks();
    summary_.placemarks = placemarks_.size();
    scene_.show({placemarks_.begin(), placemarks_.end()});
    // The frames follow the walker (frameWalker), not the route's steps:
    // there are no step cards, and the map is not turned.
    scene_.routeController()->setDirectionsControlVisible(false);
    scene_.view()->setMarkerRoom({kPlanMargin, kPlanMargin, kPlanMargin, kPlanMargin});
    const LKPoint entrance = floor_.route().front().point;
    const OVRoutePtr route = scene_.requestRoute(mapPoint(entrance), mapPoint(centreOf(roomNamed(floor_, "Kitchen"))));
    if (!route) throw std::runtime_error("the editor service gave no route from the entrance to the kitchen");
    summary_.firstRouteSteps = route->stepCount();
    summary_.firstRouteMetres = route->distance();
    scene_.routeController()->setRoute(route);
    countRouteChanges();
}

// A marker at the entrance and one in the middle of every room but the
// corridor; the kitchen, where the walk goes, in green.
std::vector<OVPlacemarkPtr> MapWalkFrames::placemarks() const {
    const auto placemark = [&](const std::string& name, LKPoint at, graphics::Color color) {
        auto placemark = std::make_shared<OVPlacemark>(scene_.mapKey(), mapPoint(at));
        placemark->setKey(OVEditorKey::keyForPlacemark(name, scene_.mapKey()));
        placemark->setName(name);
        placemark->setColor(color);
        return placemark;
    };
    std::vector<OVPlacemarkPtr> placemarks{
        placemark("Entrance", floor_.route().front().point, graphics::Color{0.85, 0.3, 0.2, 1})};
    for (const Room& room : floor_.rooms()) {
        if (room.name == "Corridor") continue;
        const bool kitchen = room.name == "Kitchen";
        placemarks.push_back(
            placemark(room.name, centreOf(room),
                      kitchen ? graphics::Color{0.2, 0.55, 0.3, 1} : graphics::Color{0.35, 0.45, 0.6, 1}));
    }
    return placemarks;
}

void MapWalkFrames::walkWillDeliverRanging(double /*walkTime*/, std::vector<location::BeaconPtr>& /*heard*/) {}

void MapWalkFrames::walkDidMakeFix(double /*walkTime*/, const OVLocationPtr& location) {
    if (!location || !location->mapKey() || !location->mapKey()->isEqualToKey(scene_.mapKey())) return;
    ++summary_.fixesShown;
    if (const auto marker = userMarker()) marker->setMapZoomScale(scene_.view()->scrollView()->zoomScale());
    scene_.user()->show(location, location->point());
    // The route controller follows the user as the location manager tells
    // it, and a new route starts from the application's last location.
    OVLocationManager::cachedLastLocations()[scene_.appKey()] = location;
    scene_.locationController()->locationManager(*scene_.locationController()->locationManager(), location);
    showSignalOfNearestBeacon(location->point());
}

std::shared_ptr<OVUserAnnotationView> MapWalkFrames::userMarker() const {
    return std::dynamic_pointer_cast<OVUserAnnotationView>(scene_.annotations()->viewForAnnotation(scene_.user()));
}

// Twelve translucent circles over one another wash the plan out: the
// frames show the signal of the beacon nearest the user's dot alone.
void MapWalkFrames::showSignalOfNearestBeacon(graphics::Point point) {
    const FloorBeacon* nearest = nullptr;
    double nearestDistance = INFINITY;
    for (const FloorBeacon& beacon : floor_.beacons()) {
        const graphics::Point at = mapPoint(beacon.point);
        const double distance = std::hypot(at.x - point.x, at.y - point.y);
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = &beacon;
        }
    }
    if (!nearest) return;
    scene_.overlayController()->setBeaconSignalMajorMinor(
        OVPackMajorMinor(SampleEditorService::BeaconMajor, static_cast<std::uint16_t>(nearest->number)));
}

void MapWalkFrames::walkDidReach(double walkTime) {
    // A new route comes from a real socket: let it land before the clock
    // moves on, as the user's phone would not notice the wait.
    if (!RunLoop::main().runUntil([&] { return !scene_.routeController()->reroutingOperation(); }, kAnswerTimeout))
        throw std::runtime_error("the new route did not come from the editor service");
    countRouteChanges();
    if (walkTime + 1e-9 < nextFrame_) return;
    drawFrame(frameName(nextFrame_ - walkStart_));
    nextFrame_ += FrameInterval;
}

void MapWalkFrames::countRouteChanges() {
    const OVRoutePtr route = scene_.routeController()->route();
    if (route && route != lastRoute_) ++summary_.routes;
    const long step = scene_.routeController()->routeStepIndex();
    if (route == lastRoute_ && step != lastStepIndex_) ++summary_.stepChanges;
    lastRoute_ = route;
    lastStepIndex_ = step;
}

MapWalkSummary MapWalkFrames::finish() {
    drawFrame("map-end.png");
    summary_.beaconCircles = scene_.overlayController()->beaconOverlays().size();
    summary_.signalShown = scene_.overlayController()->beaconSignalMajorMinor();
    summary_.markers = 0;
    for (const OVAnnotationPtr& annotation : scene_.annotations()->annotations())
        summary_.markers += scene_.annotations()->viewForAnnotation(annotation) != nullptr;
    return summary_;
}

// The plan's whole depth with the user's dot, north up: a square across
// the plan's shorter side, centred on the dot along the longer one. The
// scroll view fits it into the window less the plan's margin and, without
// the padding that lets a route's end reach the window's middle, keeps the
// plan's ends at that margin: no side of the frame stands empty.
void MapWalkFrames::frameWalker() {
    const auto& scrollView = scene_.view()->scrollView();
    const ui::ViewPtr surface = scene_.view()->surfaceView();
    if (!scrollView || !surface) return;
    const graphics::Rect plan = surface->bounds();
    const graphics::Point dot = summary_.fixesShown > 0 ? scene_.user()->point() : plan.center();
    const double side = std::min(plan.size.width, plan.size.height);
    const graphics::Point centre =
        plan.size.width >= plan.size.height ? graphics::Point{dot.x, plan.midY()} : graphics::Point{plan.midX(), dot.y};
    scrollView->setExtraPadding(0);
    scrollView->scrollToRectInRoom({centre.x - side / 2, centre.y - side / 2, side, side}, 0,
                                   scrollView->maximumZoomScale(), 0);
}

void MapWalkFrames::drawFrame(const std::string& name) {
    const auto began = std::chrono::steady_clock::now();
    RunLoop::main().runPendingTasks();
    frameWalker();
    // The signal circle and the dot's accuracy halo at the frame's zoom.
    const double zoomScale = scene_.view()->scrollView()->zoomScale();
    scene_.overlays()->setMapZoomScale(zoomScale);
    if (const auto marker = userMarker()) marker->setMapZoomScale(zoomScale);
    scene_.window()->layoutIfNeeded();
    // The first pass asks for the tiles in view, the second draws them.
    compositor_.renderView(*scene_.window());
    ui::TiledLayer::drainTileQueue();
    compositor_.renderView(*scene_.window());
    const auto image = compositor_.image();
    const auto png = image ? image->pngData() : std::nullopt;
    const std::filesystem::path path = directory_ / name;
    foundation::ErrorPtr error;
    if (!png || !png->writeToFile(path.string(), true, &error))
        throw std::runtime_error("could not write " + path.string() +
                                 (error ? ": " + error->localizedDescription() : std::string()));
    summary_.frames.push_back(frameShown(path));
    summary_.drawingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// Where the dot and the plan stand in the window, and the names the dot
// covers: placemarks' markers it overlaps whose names are drawn below it.
MapWalkFrame MapWalkFrames::frameShown(std::filesystem::path path) const {
    const ui::Window& window = *scene_.window();
    const ui::ViewPtr surface = scene_.view()->surfaceView();
    MapWalkFrame frame{std::move(path), std::nullopt, surface->convertRectToView(surface->bounds(), &window), {}};
    const OVAnnotationManager& manager = *scene_.annotations();
    const OVAnnotationViewPtr dot = manager.viewForAnnotation(scene_.user());
    if (!dot || !(dot->layer()->opacity() > 0)) return frame;
    frame.dot = dot->convertRectToView(dot->bounds(), &window);
    for (const OVPlacemarkPtr& placemark : placemarks_) {
        const OVAnnotationViewPtr marker = manager.viewForAnnotation(placemark);
        if (!marker || !(marker->layer()->opacity() > 0)) continue;
        const ui::ViewPtr name = OVNamedMarker::namePartOf(marker.get());
        if ((name ? name : marker)->layer()->zPosition() >= dot->layer()->zPosition()) continue;
        if (!marker->convertRectToView(marker->bounds(), &window).intersects(*frame.dot)) continue;
        frame.namesUnderDot.push_back(placemark->name());
    }
    return frame;
}

} // namespace samples
