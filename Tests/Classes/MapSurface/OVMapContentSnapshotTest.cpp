/*
 * Draws the sample floor through the whole map surface and compares the picture with a stored
 * snapshot. A sample editor service answers the request manager installed in SetUp, so the content
 * view loads its map over requests. The test builds the annotation manager, overlay view and
 * overlay controller itself, joins the view and the overlays through one shared route controller,
 * then sets a route and posts beacon readings. Drawing comes last, because the load, the moves,
 * the fades and the tiles each have to finish first on the run loop, the manual clock or the tile
 * queue.
 */
#include "Classes/Annotations/OVPlacemarkAnnotationView.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/MapSurface/OVMapContentView.h"
#include "Classes/MapSurface/OVOverlayController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Layers/TiledLayer.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Classes/Directions/DirectionsTestSupport.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using graphics::Point;

namespace {

class PlacemarkMarkers : public OVAnnotationManagerDelegate {
public:
    OVAnnotationViewPtr annotationManagerViewForAnnotation(OVAnnotationManager&,
                                                           const OVAnnotationPtr& annotation) override {
        return std::make_shared<OVPlacemarkAnnotationView>(annotation, "placemark");
    }
    bool annotationManagerShouldClusterHighlightedAnnotations(OVAnnotationManager&) override { return false; }
};

// The name also goes into the key, so two placemarks of this map need different names to be told
// apart.
OVPlacemarkPtr placemark(const std::string& name, Point point, graphics::Color color) {
    auto placemark = std::make_shared<OVPlacemark>(directionstests::mapKey(), point);
    placemark->setKey(OVEditorKey::keyForPlacemark(name, directionstests::mapKey()));
    placemark->setName(name);
    placemark->setColor(color);
    return placemark;
}

// All readings share the service's major number; `number` becomes the minor, which tells the
// beacons apart.
OVBeaconReadingPtr reading(int number, std::int64_t rssi) {
    auto reading = std::make_shared<OVBeaconReading>();
    reading->setMajor(samples::SampleEditorService::BeaconMajor);
    reading->setMinor(static_cast<std::uint16_t>(number));
    reading->setRssi(rssi);
    return reading;
}

class OVMapContentSnapshotTest : public uitests::AnimationTestFixture {
protected:
    void SetUp() override {
        AnimationTestFixture::SetUp();
        testsupport::useKitResources();
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
    }
    // Clears the route and then lets queued tiles finish, so that none is still being drawn when
    // the base fixture is torn down.
    void TearDown() override {
        routeController->setRoute(nullptr);
        ui::TiledLayer::drainTileQueue();
        AnimationTestFixture::TearDown();
    }

    // Members are destroyed in reverse order: the service goes before the floor it was built from,
    // and the scope outlasts both.
    OVEditorRequestManager::Scope clientScope;
    samples::SampleFloor floor = samples::SampleFloor::standard();
    samples::SampleEditorService service{floor};
    OVRouteControllerPtr routeController = OVRouteController::create();
};

} // namespace

// The sample floor through a content view: the route along the corridor
// into the open space with its current step and arrow, two placemark
// markers and the circles of four beacons' signals.
TEST_F(OVMapContentSnapshotTest, TheSampleFloorWithRouteMarkersAndBeaconSignals) {
    const auto window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 400, 300});
    window->setBackgroundColor(graphics::Color::white());
    window->makeKeyAndVisible();
    const auto markers = std::make_shared<PlacemarkMarkers>();
    const auto manager = std::make_shared<OVAnnotationManager>(directionstests::mapKey());
    manager->setDelegate(markers);
    manager->addAnnotations({placemark("Entrance", {20, 100}, graphics::Color{0.85, 0.3, 0.2, 1}),
                             placemark("Kitchen", {205, 160}, graphics::Color{0.2, 0.55, 0.3, 1})});
    const auto overlays = std::make_shared<OVOverlayView>();
    const auto controller = OVOverlayController::create();
    controller->setRouteController(routeController);
    controller->setOverlayView(overlays);
    controller->setMapKey(directionstests::mapKey());
    controller->setShowsBeaconSignals(true);

    struct Recorder : OVMapContentViewDelegate {
        void mapContentViewDidLoadSurface(OVMapContentView&, const foundation::ErrorPtr& e) override {
            loaded = true;
            error = e;
        }
        bool loaded = false;
        foundation::ErrorPtr error;
    };
    const auto recorder = std::make_shared<Recorder>();
    const auto view = OVMapContentView::create(directionstests::mapKey(), window->bounds());
    view->setDelegate(recorder);
    view->setAnnotationManager(manager);
    view->setOverlayView(overlays);
    view->setRouteController(routeController);
    window->addSubview(view);
    // The route and the beacons wait for the surface. A failed load sets `loaded` as well, so the
    // error is checked on its own.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return recorder->loaded; }));
    ASSERT_FALSE(recorder->error) << recorder->error->description();

    using directionstests::step;
    // Map coordinates run ten to the metre: 20 to 205 is 185 units or 18.5 m, and 100 to 160 is 60
    // units or 6 m.
    routeController->setRoute(
        directionstests::routeOf({step("floor-1", "20,100,205,100", 18.5), step("floor-1", "205,100,205,160", 6)},
                                 directionstests::sentRequest({20, 100}, {205, 160})));
    view->scrollToOverview();
    std::map<std::string, std::any> userInfo;
    // The notification takes the place of a running location provider, so its entries must have
    // the names the receiver looks up. The signals weaken step by step from -58 to -66.
    userInfo["beacons"] =
        std::vector<OVBeaconReadingPtr>{reading(1, -58), reading(2, -61), reading(3, -64), reading(4, -66)};
    userInfo["clientLocationData"] =
        OVClientLocationData::detachedDataWithJSON(service.clientLocationData(), directionstests::appKey());
    userInfo["appkey"] = directionstests::appKey();
    foundation::NotificationCenter::defaultCenter()->post(kOVBeaconLocationProviderDidUpdateBeacons, nullptr,
                                                          std::move(userInfo));
    advance(1.5);
    foundation::RunLoop::main().runPendingTasks();
    // Read only after the clock has moved on, so that the overlays get the scale the view settled
    // at, and before the layout that follows.
    overlays->setMapZoomScale(view->scrollView()->zoomScale());
    window->layoutIfNeeded();
    advance(1); // markers that came into view fade in
    foundation::RunLoop::main().runPendingTasks();
    window->layoutIfNeeded();
    // Three overlays belong to the route: its path, the current step and the arrow. The beacon
    // circles are counted from the controller, so the next check makes sure that this count is not
    // zero.
    EXPECT_EQ(overlays->internalOverlays().size(), 3u + controller->beaconOverlays().size());
    EXPECT_FALSE(controller->beaconOverlays().empty());

    const ui::Renderer renderer(2);
    // The first drawing only makes the tiled layer ask for its tiles. Once the queue is drained
    // they are there, and the second drawing shows them.
    renderer.renderView(*window);
    ui::TiledLayer::drainTileQueue();
    const auto image = renderer.renderView(*window);
    ASSERT_NE(image, nullptr);
    EXPECT_SNAPSHOT(*image, "OVMapContentView_route_markers_beacons", 8);
    controller->setShowsBeaconSignals(false);
}
