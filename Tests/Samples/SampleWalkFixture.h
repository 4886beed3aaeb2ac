/*
 * Sets up the kit for a simulated walk and takes it down again, so that walks can be repeated
 * without touching each other's state. The scope members stand in for clock, device and shared
 * instances, and are in place before the constructor body configures the kit against the sample
 * service. The destructor body resets the kit first; then the members go in reverse order, the
 * service first and the clock last.
 */
#pragma once

#include "Classes/Campaigns/OVCampaignManager.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Location/OVAccelerationRecorder.h"
#include "Classes/Location/OVAppStateRecorder.h"
#include "Classes/Location/OVBeaconEventRecorder.h"
#include "Classes/Location/OVBeaconRecorder.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/Location/OVLocationManagerRegistry.h"
#include "Classes/Location/OVMonitoringManager.h"
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Location/Environment.h"
#include "Platform/Motion/Environment.h"
#include "Platform/UserNotifications/NotificationCenter.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/WalkSimulator/SampleFloor.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <memory>

namespace samplestests {

// The configured kit (analytics off, a container of its own) talking to the
// sample floor's editor service (or a whole location's), on a manual clock with authorized location
// and motion stand-ins, fresh recorders and a seeded engine: what a walk
// through the kit needs.
class SampleWalkFixture : public ::testing::Test {
protected:
    // Without a building of its own, a test gets the standard floor as a building of one map,
    // "floor-1" in "venue-1".
    SampleWalkFixture()
        : SampleWalkFixture(
              samples::SampleBuilding::singleFloor(samples::SampleFloor::standard(), "venue-1", "floor-1")) {}
    explicit SampleWalkFixture(const samples::SampleBuilding& building) : service(building) {
        testsupport::useKitResources();
        foundation::Container::setRootPath(container.file("container"));
        Orvane::resetForTesting();
        auto config = std::make_shared<OVConfig>();
        config->setDisableOrvaneAnalytics(true);
        Orvane::configure(config);
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
        device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
        // A fixed seed gives the same random draws in each run, so a walk's results can be held to
        // exact limits.
        LKRandomSeed(7);
    }
    ~SampleWalkFixture() override {
        Orvane::resetForTesting();
        foundation::Container::setRootPath("");
    }

    // Declared first, so the manual clock is there before the other members are built and outlasts
    // them all.
    foundation::ManualClock::Scope time;
    location::Environment::Scope device;
    motion::Environment::Scope motionDevice;
    usernotifications::NotificationCenter::Scope notifications;
    // Fresh process-wide instances, the ones before put back at the end.
    OVCampaignManager::ActiveSlot::Scope activeManager;
    OVEditorRequestManager::Scope client;
    OVLocationDataManager::ClientLocationDataCache::Scope clientDataCache;
    OVAccelerationRecorder::Scope accelerationRecorder;
    OVBeaconEventRecorder::Scope beaconEvents;
    OVAppStateRecorder::Scope appStates;
    OVBeaconRecorder::Registry::Scope beaconRecorders;
    OVMonitoringManager::Registry::Scope monitoringManagers;
    OVLocationManagerRegistry::Scope locationManagers;
    testsupport::TemporaryDirectory container;
    // This is the standard floor even when a test passes another building, so it need not be a
    // floor the service serves.
    const samples::SampleFloor floor = samples::SampleFloor::standard();
    samples::SampleEditorService service;
};

} // namespace samplestests
