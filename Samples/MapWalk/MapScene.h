#pragma once

#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Directions/OVRoute.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Location/OVLocationController.h"
#include "Classes/Location/OVUserLocation.h"
#include "Classes/MapSurface/OVMapContentView.h"
#include "Classes/MapSurface/OVOverlayController.h"
#include "Classes/MapSurface/OVOverlayView.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/MapWalk/MapWalkMarkers.h"

#include <memory>
#include <vector>

namespace samples {

// The kit's map of the sample editor service's floor in an offscreen
// window: a map content view with its annotation manager (a placemark
// marker for each placemark added, and the user's dot), the overlay view
// drawing the route of the route controller and the beacon signal circles,
// and a location controller on the service's location.
//
// The caller runs the main run loop and has the shared request manager on
// the service. Main thread.
class MapScene {
public:
    MapScene(const SampleEditorService& service, const graphics::Rect& windowFrame);
    ~MapScene();
    MapScene(const MapScene&) = delete;
    MapScene& operator=(const MapScene&) = delete;

    // Shows the map with the placemarks' markers and, above them, the
    // user's dot. Throws std::runtime_error when the map does not load.
    void show(const std::vector<OVAnnotationPtr>& placemarks);
    // The editor service's route between two points of the map (map
    // points), from the user's location so that the route controller
    // follows the user; none when the service has none.
    OVRoutePtr requestRoute(graphics::Point from, graphics::Point to);

    const OVEditorKeyPtr& appKey() const { return appKey_; }
    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    const std::shared_ptr<ui::Window>& window() const { return window_; }
    const std::shared_ptr<OVMapContentView>& view() const { return view_; }
    const std::shared_ptr<OVAnnotationManager>& annotations() const { return annotations_; }
    const std::shared_ptr<OVOverlayView>& overlays() const { return overlays_; }
    const std::shared_ptr<OVOverlayController>& overlayController() const { return overlayController_; }
    const OVRouteControllerPtr& routeController() const { return routeController_; }
    const OVLocationControllerPtr& locationController() const { return locationController_; }
    const std::shared_ptr<OVUserLocation>& user() const { return user_; }

private:
    OVEditorKeyPtr appKey_;
    OVEditorKeyPtr mapKey_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<MapWalkMarkers> markers_ = std::make_shared<MapWalkMarkers>();
    std::shared_ptr<OVAnnotationManager> annotations_;
    std::shared_ptr<OVOverlayView> overlays_ = std::make_shared<OVOverlayView>();
    std::shared_ptr<OVOverlayController> overlayController_ = OVOverlayController::create();
    OVRouteControllerPtr routeController_ = OVRouteController::create();
    OVLocationControllerPtr locationController_ = OVLocationController::create();
    std::shared_ptr<OVUserLocation> user_ = std::make_shared<OVUserLocation>();
    std::shared_ptr<OVMapContentView> view_;
    std::shared_ptr<OVMapContentViewDelegate> loadWatcher_;
};

} // namespace samples
