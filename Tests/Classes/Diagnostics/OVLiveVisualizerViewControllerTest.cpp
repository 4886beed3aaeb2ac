// The live visualiser over the sample location: the simulated walker goes
// from the entrance into the meeting room and along the corridor, its
// readings reach the location stand-ins on the manual clock, and the
// screen's own location manager turns them into beacon-provider locations
// whose engine state the screen draws. Locations of the simulated provider
// carry no engine state and draw nothing.

#include "Classes/Diagnostics/OVLiveVisualizerViewController.h"
#include "Classes/Location/OVAccelerationRecorder.h"
#include "Classes/Location/OVBeaconEngineConfiguration.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Classes/Location/OVBeaconRecorder.h"
#include "Classes/Location/OVLocationController.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/Location/OVLocationManagerRegistry.h"
#include "Classes/MapView/OVAnnotationController.h"
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Motion/Environment.h"
#include "Samples/ProviderWalk/ProviderWalk.h"
#include "Samples/WalkSimulator/WalkSimulator.h"
#include "Tests/Classes/MapView/MapViewFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

using foundation::RunLoop;

// Watches the screen at every step of the walk: each new drawing replaces
// the one before on the map view. Before the clock moves on, it lets every
// request to the loopback service land (the route graph every beacon
// provider asked for, the map and its plan): a request still on its way
// when the clock jumps would time out, and its resend would wait on a clock
// that nobody moves after the walk. So each run also filters alike.
class ScreenWatch : public samples::ProviderWalkListener {
public:
    explicit ScreenWatch(OVLiveVisualizerViewController& screen) : screen_(screen) {}

    std::size_t drawings = 0;

    void walkWillDeliverRanging(double /*walkTime*/, std::vector<location::BeaconPtr>& /*heard*/) override {}
    void walkDidReach(double /*walkTime*/) override {
        waitForRequests();
        const auto& overlays = screen_.overlays();
        if (overlays.empty() || overlays.front() == lastFirst_) return;
        ++drawings;
        lastFirst_ = overlays.front();
        ASSERT_EQ(screen_.mapView()->overlays(), overlays) << "nothing left of the drawing before";
        ASSERT_EQ(screen_.renderers().size(), overlays.size());
        for (std::size_t i = 0; i < overlays.size(); ++i)
            EXPECT_EQ(screen_.mapView()->rendererForOverlay(overlays[i]), screen_.renderers()[i]) << i;
    }

private:
    static void waitForRequests() {
        const auto graphsLanded = [] {
            const auto managers = OVLocationManager::sharedManagers();
            for (std::size_t i = 0; i < managers->count(); ++i)
                if (const auto manager = managers->pointerAtIndex<OVLocationManager>(i))
                    for (const auto& provider : manager->activeLocationProviders())
                        if (const auto beacons = std::dynamic_pointer_cast<OVBeaconLocationProvider>(provider))
                            if (beacons->graphOperation()) return false;
            return true;
        };
        EXPECT_TRUE(RunLoop::main().runUntil(
            [&] { return graphsLanded() && !OVEditorRequestManager::manager()->isPerformingOperations(); },
            std::chrono::seconds(60)))
            << "requests to the sample service still on their way";
    }

    OVLiveVisualizerViewController& screen_;
    OVPathOverlayPtr lastFirst_;
};

class LiveVisualizer : public mapviewtests::MapViewFixture {
protected:
    void SetUp() override {
        MapViewFixture::SetUp();
        mapView->removeFromSuperview();
        LKRandomSeed(20240611);
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        screen.reset();
        RunLoop::main().runPendingTasks();
        MapViewFixture::TearDown();
    }

    void showScreen() {
        screen = OVLiveVisualizerViewController::create(map("floor-1"));
        window->setRootViewController(screen);
    }
    // From the entrance into the meeting room and back out along the
    // corridor to its middle, about 30 s.
    std::size_t walk() {
        // The map view's own location controller (the user's dot) runs a
        // beacon provider too, and every provider draws from the engine's one
        // random generator: both start before the walk, so that each run
        // draws alike.
        const auto& users = screen->mapView()->locationController();
        users->setAppKey(screen->manager()->appKey());
        const bool started = RunLoop::main().runUntil(
            [&] {
                return !screen->manager()->activeLocationProviders().empty() && users->locationManager() &&
                       !users->locationManager()->activeLocationProviders().empty();
            },
            std::chrono::seconds(20));
        EXPECT_TRUE(started) << "the beacon providers";
        if (!started) return 0;
        const samples::SampleFloor& floor = service.building().map("floor-1")->floor;
        const std::vector<samples::Waypoint> stretch(floor.route().begin(), floor.route().begin() + 5);
        const samples::SimulatedWalk simulated = samples::WalkSimulator(floor).simulate(stretch);
        const samples::ProviderWalk providerWalk(simulated, service.beaconUUID(),
                                                 samples::SampleEditorService::BeaconMajor);
        ScreenWatch watch(*screen);
        providerWalk.run(service.appIdentifier(), clock.clock(), &watch);
        return watch.drawings;
    }
    // Stops the screen's updates, so that its last drawing stays, and waits
    // for the floor and its placemarks.
    void holdStill() {
        screen->manager()->stopUpdatingLocation();
        const auto& shown = screen->mapView();
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return shown->isMapLoaded() && !shown->annotationController()->placemarks().empty(); },
            std::chrono::seconds(60)))
            << "the floor plan and its placemarks";
        // The user's dot is the map view's own location manager's, whose
        // last step lands a little differently from run to run; the pictures
        // show the screen's drawing.
        shown->setShowsUserLocation(false);
        settle();
    }

    motion::Environment::Scope motionDevice;
    OVAccelerationRecorder::Scope accelerationRecorder;
    OVBeaconRecorder::Registry::Scope beaconRecorders;
    OVLocationDataManager::ClientLocationDataCache::Scope clientDataCache;
    OVLocationManagerRegistry::Scope locationManagers;
    OVBeaconEngineConfiguration::Scope engineConfiguration;
    std::shared_ptr<OVLiveVisualizerViewController> screen;
};

// Before a first fix the screen shows, under its title, the plan of the map
// it was opened on, with no drawing over it.
TEST_F(LiveVisualizer, WithoutALocationTheMapHasNoOverlays) {
    showScreen();
    EXPECT_EQ(screen->title(), "Location Diagnostics");
    EXPECT_EQ(screen->mapKey()->identifier(), "floor-1");
    EXPECT_EQ(screen->manager()->appKey()->identifier(), "venue-1");
    EXPECT_TRUE(screen->manager()->updatingLocation());
    ASSERT_EQ(screen->view(), screen->mapView());
    EXPECT_TRUE(screen->mapView()->showsUserLocation());
    ASSERT_NE(screen->mapView()->mapKey(), nullptr) << "the map it was opened on, before any fix";
    EXPECT_EQ(screen->mapView()->mapKey()->identifier(), "floor-1");
    screen->reloadData();
    EXPECT_TRUE(screen->overlays().empty());
    EXPECT_TRUE(screen->renderers().empty());
    EXPECT_TRUE(screen->mapView()->overlays().empty());
    screen->manager()->stopUpdatingLocation();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return screen->mapView()->isMapLoaded(); }, EventDeadline))
        << "the plan of the map it was opened on";
    EXPECT_EQ(screen->viewControllerToAddSheetToForMapView(*screen->mapView()), screen);

    // Opened from a map view without a map: an empty map, no manager.
    for (const auto& key : {OVEditorKey::keyWithIdentifier("floor-1"), OVEditorKeyPtr()}) {
        const auto empty = OVLiveVisualizerViewController::create(key);
        EXPECT_EQ(empty->manager(), nullptr);
        empty->reloadData();
        EXPECT_EQ(empty->mapView()->mapKey(), nullptr);
        EXPECT_TRUE(empty->mapView()->overlays().empty());
    }
}

// The simulated provider's locations carry no engine state: each update
// warns and draws nothing.
TEST_F(LiveVisualizer, ALocationWithoutEngineStateIsNotDrawn) {
    service.server().reply(
        "GET", "/api/devices/simulated_location",
        samples::Reply{.body = foundation::JSON{{"x", 150}, {"y", 100}, {"map_id", "floor-1"}}.dump()});
    auto config = std::make_shared<OVConfig>();
    config->setLocationProviderKind(OVLocationProviderKindSimulated);
    Orvane::configure(config);
    OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
    testsupport::LogCapture log;
    showScreen();
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return screen->manager()->location() != nullptr; }, std::chrono::seconds(20)));
    const auto location = screen->manager()->location();
    EXPECT_EQ(location->providerType(), OVLocationProviderTypeSimulated);
    EXPECT_EQ(location->context(), nullptr);
    EXPECT_TRUE(screen->overlays().empty());
    EXPECT_TRUE(screen->mapView()->overlays().empty());
    std::size_t warnings = 0;
    for (const auto& message : log.messages())
        warnings += message->message() == "bailing, need an LKContext to continue" &&
                    message->level() == OVLogLevelWarn && message->domain() == OVDefaultLoggerDomain;
    EXPECT_EQ(warnings, 1u);
}

// The particle filter: the route graph, the particle cloud, the beacons of
// the last update and up to three distance circles, redrawn on every update.
TEST_F(LiveVisualizer, DrawsTheParticleFilterOnEveryUpdate) {
    showScreen();
    EXPECT_GE(walk(), 10u) << "drawings";
    holdStill();
    const auto location = screen->manager()->location();
    ASSERT_TRUE(location && location->context());
    EXPECT_EQ(screen->mapView()->mapKey()->identifier(), "floor-1");
    const auto& renderers = screen->renderers();
    ASSERT_GE(renderers.size(), 4u);
    EXPECT_LE(renderers.size(), 6u) << "at most three distance circles";
    EXPECT_EQ(renderers[0]->strokeColor(), graphics::Color::yellow()) << "the route graph first";
    EXPECT_EQ(renderers[1]->fillColor(), graphics::Color::red()) << "then the particles";
    EXPECT_EQ(renderers[2]->fillColor(), graphics::Color::green()) << "then the beacons heard";
    EXPECT_EQ(screen->mapView()->overlays(), screen->overlays());
    EXPECT_EQ(screen->mapViewRendererForOverlay(*screen->mapView(), std::make_shared<OVPathOverlay>()), nullptr);
    EXPECT_SNAPSHOT(*picture(), "live-visualizer-particles", 8);
}

// The Kalman smoother: its uncertainty ellipse around the reported location
// and the raw fix as a green dot.
TEST_F(LiveVisualizer, DrawsTheKalmanEllipseAndFix) {
    engineConfiguration->edit([](LKConfig& config) { config.smoothingAlgorithm = 2; });
    showScreen();
    EXPECT_GE(walk(), 10u) << "drawings";
    holdStill();
    const auto location = screen->manager()->location();
    ASSERT_TRUE(location && location->context());
    const auto& renderers = screen->renderers();
    ASSERT_EQ(renderers.size(), 2u);
    EXPECT_EQ(renderers[0]->fillColor(), graphics::Color::red());
    const graphics::Point centre = renderers[0]->path()->pathBoundingBox().center();
    EXPECT_NEAR(centre.x, location->point().x, 1e-6);
    EXPECT_NEAR(centre.y, location->point().y, 1e-6);
    EXPECT_EQ(renderers[1]->fillColor(), graphics::Color::green());
    EXPECT_NEAR(renderers[1]->path()->pathBoundingBox().width(), 20, 1e-6);
    // Close enough to see the ellipse beside the user's dot: 12 m across.
    const double side = 12 * samples::SampleEditorService::UnitsPerMeter;
    screen->mapView()->setVisibleMapRect({centre.x - side / 2, centre.y - side / 2, side, side});
    settle();
    EXPECT_SNAPSHOT(*picture(), "live-visualizer-kalman", 8);
}

} // namespace
