#pragma once

// A map view on the sample location in a 390 × 300 window on the manual
// clock, with a delegate that records what the map view told it.

#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Location/OVLocationManager.h"
#include "Classes/MapView/OVMapView.h"
#include "Classes/MapView/OVMapViewDelegate.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Layers/TiledLayer.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mapviewtests {

// What the map view told its host.
struct RecordingMapViewDelegate : OVMapViewDelegate {
    void mapPickerDidPickMap(const OVMapPtr&) override {}
    bool mapViewWillStartLoadingMap(OVMapView&) override {
        ++starts;
        return true;
    }
    void mapViewDidFinishLoadingMap(OVMapView&) override { ++finished; }
    void mapViewDidFailLoadingMap(OVMapView&, const foundation::ErrorPtr& error) override { failures.push_back(error); }
    void mapViewDidLoadPlacemarks(OVMapView&, const std::optional<std::vector<OVPlacemarkPtr>>& loaded) override {
        placemarkLoads.push_back(loaded ? loaded->size() : 0);
    }
    void mapViewDidLeaveOutPlacemarks(OVMapView&, const foundation::ErrorPtr& error) override {
        placemarksLeftOut.push_back(error);
    }
    void mapViewLocationProviderDidChange(OVMapView&, std::int64_t from, std::int64_t to) override {
        providerChanges.emplace_back(from, to);
    }
    bool shouldRespondToUserLocationButton() override { return respondsToLocationButton; }
    std::optional<ui::ViewControllerPtr> viewControllerToAddSheetToForMapView(OVMapView&) override {
        return sheetController;
    }
    void mapViewDidHighlightAnnotations(OVMapView&, const std::vector<OVAnnotationPtr>& annotations) override {
        highlighted.push_back(annotations.size());
    }
    bool mapViewDidRequestMapPickerForMapKey(OVMapView&, const OVEditorKeyPtr& mapKey) override {
        pickerRequests.push_back(mapKey ? mapKey->identifier() : "(none)");
        return true;
    }
    void mapViewDidChangeUseAccessiblePaths(OVMapView& mapView) override {
        accessiblePaths.push_back(mapView.useAccessiblePaths());
    }
    void mapViewRouteDidChange(OVMapView&, const OVRoutePtr& route) override { routes.push_back(route); }
    void mapViewWillScrollToStepAtIndex(OVMapView&, std::size_t index) override { stepsShown.push_back(index); }
    int starts = 0;
    int finished = 0;
    std::vector<std::string> pickerRequests;
    std::vector<bool> accessiblePaths;
    std::vector<OVRoutePtr> routes;
    std::vector<std::size_t> stepsShown;
    std::vector<std::size_t> highlighted;
    std::vector<std::pair<std::int64_t, std::int64_t>> providerChanges;
    bool respondsToLocationButton = true;
    // The controller for the map view's own sheets; none: not implemented.
    std::optional<ui::ViewControllerPtr> sheetController;
    std::vector<foundation::ErrorPtr> failures;
    std::vector<std::size_t> placemarkLoads;
    // Told after the load, in step with placemarkLoads.
    std::vector<foundation::ErrorPtr> placemarksLeftOut;
};

class MapViewFixture : public uitests::AnimationTestFixture {
protected:
    // How long a test waits for an event that comes from another thread or
    // the loopback service: generous, for a machine busy with other work.
    static constexpr std::chrono::seconds EventDeadline{60};

    void SetUp() override {
        AnimationTestFixture::SetUp();
        testsupport::useKitResources();
        foundation::Container::setRootPath(container.file("container"));
        Orvane::resetForTesting();
        Orvane::configure(configuration());
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
        // Granted already: the kit asks nothing of the host's Info.plist.
        device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
        window->setBackgroundColor(graphics::Color::white());
        window->makeKeyAndVisible();
        mapView = OVMapView::create(window->bounds());
        mapView->setDelegate(host);
        window->addSubview(mapView);
    }
    void TearDown() override {
        mapView->removeFromSuperview();
        mapView.reset();
        ui::TiledLayer::drainTileQueue();
        foundation::RunLoop::main().runPendingTasks();
        Orvane::resetForTesting();
        // The kit keeps the last location of each location for the next
        // manager; each test's clock starts afresh, so it would not expire.
        OVLocationManager::cachedLastLocations().clear();
        foundation::Container::setRootPath("");
        AnimationTestFixture::TearDown();
    }

    // The kit's configuration, given before anything asks the service:
    // the kit refuses to be configured again while requests run.
    virtual std::shared_ptr<OVConfig> configuration() const { return std::make_shared<OVConfig>(); }

    static OVEditorKeyPtr map(const std::string& identifier) {
        return OVEditorKey::keyForMap(identifier, std::string("venue-1"));
    }
    // Shows the map and waits until its surface and its placemarks are in.
    void show(const std::string& identifier) {
        const int finished = host->finished;
        const std::size_t loads = host->placemarkLoads.size();
        mapView->setMapKey(map(identifier));
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [&] { return host->finished > finished && host->placemarkLoads.size() > loads; }, EventDeadline))
            << "the map " << identifier << " did not finish loading with its placemarks";
        settle();
    }
    // Whether the floor plan of the map `view` shows is on screen to be
    // moved (its surface loaded), not only the map's record.
    static bool planOnScreen(const OVMapView& view) {
        return view.isMapLoaded() && view.mapKey() && view.map()->key()->isEqualToKey(view.mapKey());
    }
    // Until it is: plans are parsed on their own thread, so no number of
    // clock turns brings one in.
    static void waitForPlan(const OVMapView& view) {
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return planOnScreen(view); }, EventDeadline))
            << "the floor plan of " << (view.mapKey() ? view.mapKey()->identifier() : "(no map)")
            << " never came on screen";
    }

    void settle() {
        for (int i = 0; i < 3; ++i) {
            advance(1);
            foundation::RunLoop::main().runPendingTasks();
            window->layoutIfNeeded();
        }
    }
    std::size_t placemarkMarkers() const {
        std::size_t count = 0;
        for (const auto& annotation : mapView->annotationManager()->annotations())
            count += !!std::dynamic_pointer_cast<OVPlacemark>(annotation);
        return count;
    }
    graphics::ImagePtr picture() {
        const ui::Renderer renderer(2);
        renderer.renderView(*window);
        ui::TiledLayer::drainTileQueue();
        return renderer.renderView(*window);
    }

    location::Environment::Scope device;
    OVEditorRequestManager::Scope client;
    OVDAnalyticsManager::Scope analyticsScope{OVDAnalyticsManager::create()};
    testsupport::TemporaryDirectory container;
    samples::SampleEditorService service;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 300});
    std::shared_ptr<RecordingMapViewDelegate> host = std::make_shared<RecordingMapViewDelegate>();
    OVMapViewPtr mapView;
};

} // namespace mapviewtests
