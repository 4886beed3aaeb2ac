/*
 * Turns the kit's asynchronous map into blocking calls. The constructor makes the keys, the window
 * and the annotation manager; show() then ties the controllers to one another, creates the map
 * view and runs the main run loop until the surface reports back. requestRoute() waits for its
 * answer in the same way. The destructor clears the signals and the route before it takes the view
 * down.
 */
#include "Samples/MapWalk/MapScene.h"

#include "Classes/Directions/OVDirectionsDestination.h"
#include "Classes/Directions/OVDirectionsRequest.h"
#include "Classes/Directions/OVDirectionsResponse.h"
#include "Classes/Directions/OVDirectionsSource.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Layers/TiledLayer.h"

#include <chrono>
#include <stdexcept>

namespace samples {

namespace {

using foundation::RunLoop;

// Network answers come from a real socket; none should take this long.
constexpr std::chrono::seconds kAnswerTimeout{30};

// Remembers when the content view has its surface.
class LoadWatcher : public OVMapContentViewDelegate {
public:
    void mapContentViewDidLoadSurface(OVMapContentView&, const foundation::ErrorPtr& error) override {
        loaded = true;
        // A failed load also counts as loaded, so the wait in show() ends at once and the error is
        // looked at separately.
        this->error = error;
    }
    bool loaded = false;
    foundation::ErrorPtr error;
};

} // namespace

// The annotation manager is built from mapKey_, so mapKey_ must stay declared before annotations_
// in the class.
MapScene::MapScene(const SampleEditorService& service, const graphics::Rect& windowFrame)
    : appKey_(OVEditorKey::keyWithIdentifier(service.appIdentifier())),
      mapKey_(OVEditorKey::keyForMap(service.mapIdentifier(), service.appIdentifier())),
      window_(std::make_shared<ui::Window>(windowFrame)), annotations_(std::make_shared<OVAnnotationManager>(mapKey_)) {
}

MapScene::~MapScene() {
    overlayController_->setShowsBeaconSignals(false);
    routeController_->setRoute(nullptr);
    ui::TiledLayer::drainTileQueue();
    // There is a view only once show() has got as far as creating it.
    if (view_) view_->removeFromSuperview();
    RunLoop::main().runPendingTasks();
}

void MapScene::show(const std::vector<OVAnnotationPtr>& placemarks) {
    window_->setBackgroundColor(graphics::Color::white());
    window_->makeKeyAndVisible();

    // The delegate goes in before the first annotation, so markers_ is there whenever a marker
    // view is asked for.
    annotations_->setDelegate(markers_);
    annotations_->addAnnotations(placemarks);
    user_->setMapKey(mapKey_);
    user_->setUpdating(true);
    annotations_->addAnnotation(user_);

    overlayController_->setRouteController(routeController_);
    overlayController_->setOverlayView(overlays_);
    overlayController_->setMapKey(mapKey_);
    overlayController_->setShowsBeaconSignals(true);
    locationController_->setAppKey(appKey_);
    routeController_->setLocationController(locationController_);

    const auto watcher = std::make_shared<LoadWatcher>();
    // The member keeps the watcher alive after show() returns, whatever hold the view has on its
    // delegate.
    loadWatcher_ = watcher;
    view_ = OVMapContentView::create(mapKey_, window_->bounds());
    view_->setDelegate(watcher);
    view_->setAnnotationManager(annotations_);
    view_->setOverlayView(overlays_);
    view_->setRouteController(routeController_);
    window_->addSubview(view_);
    // A timeout throws the bare message; a reported error adds its description.
    if (!RunLoop::main().runUntil([&] { return watcher->loaded; }, kAnswerTimeout) || watcher->error)
        throw std::runtime_error("the map did not load" +
                                 (watcher->error ? ": " + watcher->error->localizedDescription() : std::string()));
}

OVRoutePtr MapScene::requestRoute(graphics::Point from, graphics::Point to) {
    auto request = std::make_shared<OVDirectionsRequest>();
    request->setApp(appKey_);
    request->setSource(OVDirectionsSource::sourceWithCurrentLocation());
    request->setDestination(OVDirectionsDestination::destinationWithMapKey(mapKey_, to));
    auto here = std::make_shared<OVLocation>();
    here->setMapKey(mapKey_);
    // The start point travels as the location given to buildRequest, while the source itself stays
    // "current location".
    here->setPoint(from);
    OVRoutePtr route;
    bool answered = false;
    request->buildRequest(
        here,
        [&](const foundation::JSON& reply) {
            const auto response = OVDirectionsResponse::directionsResponseWithJSON(reply, request);
            // The first route wins. A missing or empty list leaves the result null, as a failed
            // request or a timeout does, so callers cannot tell these apart.
            if (response->routes() && !response->routes()->empty()) route = response->routes()->front();
            answered = true;
        },
        [&](const foundation::ErrorPtr&) { answered = true; });
    RunLoop::main().runUntil([&] { return answered; }, kAnswerTimeout);
    return route;
}

} // namespace samples
