#pragma once

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Location/OVAccelerationRecorder.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/Location/OVLocationManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Platform/Motion/Environment.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace locationtests {

// Records what a location manager tells its delegate.
struct ManagerDelegate : OVLocationManagerDelegate {
    bool locationManager(OVLocationManager&, const OVLocationPtr& location) override {
        locations.push_back(location);
        events.push_back("location");
        return true;
    }
    bool locationManager(OVLocationManager&, const foundation::ErrorPtr& error) override {
        errors.push_back(error);
        events.push_back("error");
        return true;
    }
    bool locationManager(OVLocationManager&, const location::HeadingPtr& heading) override {
        headings.push_back(heading);
        return true;
    }
    std::vector<OVLocationPtr> locations;
    std::vector<foundation::ErrorPtr> errors;
    std::vector<location::HeadingPtr> headings;
    // "location" and "error", in the order they came.
    std::vector<std::string> events;
};

// A configured kit talking to a loopback editor service, on a manual clock,
// with the location and motion stand-ins installed and location access
// granted. Client location data comes from the server ("api/maps/
// client_location_data") or is put into the data managers' cache.
class LocationManagerFixture : public ::testing::Test {
protected:
    LocationManagerFixture() {
        testsupport::useKitResources();
        Orvane::resetForTesting();
        Orvane::configure(std::make_shared<OVConfig>());
        foundation::Container::setRootPath(container.file("container"));
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(server.baseURL()));
        device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
        motionDevice->setDeviceMotion(motion::DeviceMotion{});
        pump();
    }
    ~LocationManagerFixture() override {
        pump();
        foundation::Container::setRootPath("");
        Orvane::resetForTesting();
    }

    static void pump() { foundation::RunLoop::main().runPendingTasks(); }
    void advance(double seconds) {
        time->advance(seconds);
        pump();
    }

    // A client-data document: location beacons (with their UUID), outdoor
    // areas, the platform's indoor positioning, as asked.
    foundation::JSON document(bool beacons, bool outdoorAreas, bool appleLocation = false) const {
        foundation::JSON json = foundation::JSON::object();
        if (beacons) {
            json["location_beacon_uuid"] = beaconUUID.uuidString();
            json["beacons"] = {
                {{"id", 101}, {"map", "m1"}, {"type", "beacon"}, {"x", 0}, {"y", 0}, {"major", 1}, {"minor", 1}},
                {{"id", 102}, {"map", "m1"}, {"type", "beacon"}, {"x", 160}, {"y", 0}, {"major", 1}, {"minor", 2}}};
        }
        if (outdoorAreas)
            json["outdoor_areas"] = {{{"id", 401}, {"map", "m1"}, {"type", "outdoor"}, {"area", "0,0,160,0,160,160"}}};
        if (appleLocation) json["apple_location"] = true;
        return json;
    }
    void serveClientData(const foundation::JSON& json) {
        server.reply("GET", "/api/maps/client_location_data", testsupport::Reply{.body = json.dump()});
    }
    // As if another manager of the application had fetched it already.
    void cacheClientData(const foundation::JSON& json) {
        OVLocationDataManager::cachedClientLocationData()[appKey] =
            OVClientLocationData::detachedDataWithJSON(json, appKey);
    }
    std::size_t requestsFor(const std::string& path) const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) count += request.path == path;
        return count;
    }
    // A location made now on map "m1" of the application.
    OVLocationPtr makeLocation() const {
        auto location = std::make_shared<OVLocation>();
        location->setMapKey(OVEditorKey::keyForMap("m1", appKey->identifier()));
        return location;
    }

    foundation::ManualClock::Scope time;
    location::Environment::Scope device;
    motion::Environment::Scope motionDevice;
    // Fresh process-wide instances, the ones before put back at the end.
    OVEditorRequestManager::Scope client;
    OVLocationDataManager::ClientLocationDataCache::Scope clientDataCache;
    OVLocationManager::LastLocations::Scope lastLocations;
    OVLocationManagerRegistry::Scope managers;
    OVAccelerationRecorder::Scope accelerationRecorder;
    testsupport::TemporaryDirectory container;
    testsupport::TestHTTPServer server;
    foundation::UUID beaconUUID = foundation::UUID::create();
    OVEditorKeyPtr appKey = OVEditorKey::keyWithIdentifier("app-1");
    std::shared_ptr<ManagerDelegate> delegate = std::make_shared<ManagerDelegate>();
};

} // namespace locationtests
