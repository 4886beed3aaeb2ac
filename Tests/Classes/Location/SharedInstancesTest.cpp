/*
 * Checks that shared objects are looked up through whatever instance is currently installed, so
 * that a test can swap them without disturbing others. Three shapes are covered: single instances,
 * registries that create an object per key, and plain caches. In the latter two, a nested Scope
 * must start empty and, once it ends, the earlier contents must be back.
 */
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVAccelerationRecorder.h"
#include "Classes/Location/OVAppStateRecorder.h"
#include "Classes/Location/OVBeaconEventRecorder.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Classes/Location/OVBeaconRecorder.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/Location/OVLocationManager.h"
#include "Classes/Location/OVLocationManagerRegistry.h"
#include "Classes/Location/OVMonitoringManager.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Location/BeaconRegion.h"
#include "Platform/Location/Environment.h"
#include "Platform/Motion/Environment.h"
#include "Tests/Support/InstallableExpectations.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

class LocationSharedInstances : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so both environments are installed
    // before the body runs and released after it.
    location::Environment::Scope device;
    motion::Environment::Scope motionDevice;
};

TEST_F(LocationSharedInstances, AccessorsReadTheInstalledInstance) {
    testsupport::expectReadsTheInstalled<OVAccelerationRecorder>(
        [] { return OVAccelerationRecorder::sharedRecorder(); });
    testsupport::expectReadsTheInstalled<OVBeaconEventRecorder>([] { return OVBeaconEventRecorder::sharedRecorder(); });
    testsupport::expectReadsTheInstalled<OVAppStateRecorder>([] { return OVAppStateRecorder::sharedRecorder(); });
    // The accessor belongs to OVLocationManager, but the installed type is the registry it
    // returns; the configuration below is split the same way.
    testsupport::expectReadsTheInstalled<OVLocationManagerRegistry>([] { return OVLocationManager::sharedManagers(); });
    testsupport::expectReadsTheInstalled<OVBeaconEngineConfiguration>(
        [] { return OVBeaconLocationProvider::config(); });
}

TEST_F(LocationSharedInstances, PerKeyRegistriesAreInstalledWhole) {
    const auto region = std::make_shared<location::BeaconRegion>(foundation::UUID::create(), "venue");
    const auto data =
        OVClientLocationData::detachedDataWithJSON(foundation::JSON::object(), OVEditorKey::keyWithIdentifier("app-1"));
    // Both objects are obtained before the inner scopes open, as the reference for the "different
    // inside" and "same again afterwards" checks.
    const auto recorder = OVBeaconRecorder::sharedRecorderWithRegion(region);
    const auto manager = OVMonitoringManager::sharedManagerWithClientLocationData(data, 1);
    {
        OVBeaconRecorder::Registry::Scope recorders;
        OVMonitoringManager::Registry::Scope managers;
        // The first lookup in the empty registry makes a new recorder. The next line shows that it
        // was stored: the accessor and the registry itself then give the same one.
        EXPECT_NE(OVBeaconRecorder::sharedRecorderWithRegion(region), recorder) << "an empty registry";
        EXPECT_EQ(OVBeaconRecorder::sharedRecorderWithRegion(region), recorders->recorderWithRegion(region));
        // Has to come before the next lookup, which adds a manager. The count then goes from 0 to
        // 1, so the outer manager is not included.
        EXPECT_TRUE(OVMonitoringManager::sharedManagers().empty());
        EXPECT_NE(OVMonitoringManager::sharedManagerWithClientLocationData(data, 1), manager);
        EXPECT_EQ(OVMonitoringManager::sharedManagers().size(), 1u);
    }
    // The inner scopes ended with the block, so the same region and data find the original objects
    // again.
    EXPECT_EQ(OVBeaconRecorder::sharedRecorderWithRegion(region), recorder);
    EXPECT_EQ(OVMonitoringManager::sharedManagerWithClientLocationData(data, 1), manager);
}

TEST_F(LocationSharedInstances, CachesAreInstalledWhole) {
    const auto key = OVEditorKey::keyWithIdentifier("cached-app");
    const auto data = OVClientLocationData::detachedDataWithJSON(foundation::JSON::object(), key);
    // These outer scopes take the entries written below, keeping them out of the caches that were
    // installed before the test.
    OVLocationDataManager::ClientLocationDataCache::Scope outerData;
    OVLocationManager::LastLocations::Scope outerLocations;
    // The accessors give access to the installed cache itself, so assigning through them stores
    // the entry there.
    OVLocationDataManager::cachedClientLocationData()[key] = data;
    OVLocationManager::cachedLastLocations()[key] = std::make_shared<OVLocation>();
    {
        OVLocationDataManager::ClientLocationDataCache::Scope innerData;
        OVLocationManager::LastLocations::Scope innerLocations;
        EXPECT_TRUE(OVLocationDataManager::cachedClientLocationData().empty());
        EXPECT_TRUE(OVLocationManager::cachedLastLocations().empty());
    }
    // Reading with at() throws if the key is gone, whereas operator[] would insert an empty entry
    // and hide the loss.
    EXPECT_EQ(OVLocationDataManager::cachedClientLocationData().at(key), data);
    EXPECT_EQ(OVLocationManager::cachedLastLocations().size(), 1u);
}

} // namespace
