#pragma once

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Directions/OVProgressHUD.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/Location/OVLocationManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Platform/Network/Reachability.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/WalkSimulator/SampleFloor.h"
#include "Tests/Support/EditorServiceFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace directionstests {

// The configured kit talking to the sample editor service (the sample floor,
// or a whole location, 10 map units a metre, directions by quickest way), on a manual clock,
// with a key window for the progress HUD and a fresh HUD, network and
// location stand-in.
class SampleServiceFixture : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    SampleServiceFixture()
        : SampleServiceFixture(
              samples::SampleBuilding::singleFloor(samples::SampleFloor::standard(), "venue-1", "floor-1")) {}
    explicit SampleServiceFixture(const samples::SampleBuilding& building) : service(building) {
        configureKit();
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
        OVLocationDataManager::clearCachedClientLocationData();
        OVLocationManager::cachedLastLocations().clear();
        window->makeKeyAndVisible();
        // Granted already: the kit asks nothing of the host's Info.plist.
        device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
    }
    ~SampleServiceFixture() override {
        pump();
        OVLocationManager::cachedLastLocations().clear();
        OVLocationDataManager::clearCachedClientLocationData();
    }

    static void pump() { foundation::RunLoop::main().runPendingTasks(); }
    void advance(double seconds) {
        clock->advance(seconds);
        pump();
    }
    static void waitFor(const std::function<bool()>& done) {
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(done)) << "timed out";
    }
    // Requests the sample service has answered on the directions endpoint.
    std::size_t directionsRequestCount() {
        std::size_t count = 0;
        for (const auto& request : service.server().requests())
            count += request.path == "/api/locations/venue-1/directions";
        return count;
    }
    std::string lastDirectionsQuery() {
        std::string query;
        for (const auto& request : service.server().requests())
            if (request.path == "/api/locations/venue-1/directions") query = request.query;
        return query;
    }

    foundation::ManualClock::Scope clock;
    location::Environment::Scope device;
    net::NetworkConditions::Scope network{std::make_shared<net::NetworkConditions>()};
    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 844});
    OVProgressHUD::Scope hud;
    samples::SampleFloor floor = samples::SampleFloor::standard();
    samples::SampleEditorService service;
};

} // namespace directionstests
