// End to end: the sample floor's editor service serves three proximity
// campaigns, the simulated walk reaches the location stand-in with the
// proximity beacons' rangings and region crossings on the manual clock, and
// the campaign manager has the service's notifications delivered where the
// walk makes each campaign due.
#include "Samples/ProviderWalk/CampaignVisit.h"
#include "Classes/Campaigns/OVCampaignManager.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Location/OVAccelerationRecorder.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/Location/OVLocationManagerRegistry.h"
#include "Classes/Location/OVRegionIdentifiers.h"
#include "Classes/Location/OVTimeSeriesLogs.h"
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Location/Environment.h"
#include "Platform/Motion/Environment.h"
#include "Platform/UserNotifications/NotificationCenter.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/ProviderWalk/ProviderWalk.h"
#include "Samples/WalkSimulator/SampleFloor.h"
#include "Samples/WalkSimulator/WalkSimulator.h"
#include "Tests/Samples/SampleWalkFixture.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

using namespace samples;

namespace {

class CampaignVisitTest : public samplestests::SampleWalkFixture {
protected:
    CampaignVisitResult visit() {
        CampaignVisit campaignVisit(providerWalk, service.proximityUUID(), SampleEditorService::ProximityMajor,
                                    service.proximityBeaconNumbers());
        return campaignVisit.run(service.appIdentifier(), time.clock());
    }
    location::RegionState regionState(int beaconNumber) const {
        return device->stateForRegion(
            OVMonitoringIdForBeacon(service.proximityUUID(), SampleEditorService::ProximityMajor,
                                    static_cast<std::uint16_t>(beaconNumber), OVMonitoringKindProximity));
    }
    // The room the walker truly is in, seconds into the walk.
    std::string roomAt(double secondsIntoWalk) const {
        const auto at = std::min_element(walk.path.begin(), walk.path.end(), [&](const auto& a, const auto& b) {
            return std::fabs(a.timestamp - walk.start - secondsIntoWalk) <
                   std::fabs(b.timestamp - walk.start - secondsIntoWalk);
        });
        for (const Room& room : floor.rooms())
            if (at->point.x > room.outline[0].x && at->point.x < room.outline[2].x && at->point.y > room.outline[0].y &&
                at->point.y < room.outline[2].y)
                return room.name;
        return "";
    }

    const SimulatedWalk walk = WalkSimulator(floor).simulate(floor.route());
    const ProviderWalk providerWalk{walk, service.beaconUUID(), SampleEditorService::BeaconMajor};
};

TEST_F(CampaignVisitTest, DeliversEachCampaignWhereTheWalkMakesItDue) {
    const CampaignVisitResult result = visit();

    // The walker stands in the meeting room until 15 s, passes the open
    // space's door at 30 s and stands in it from 35 s to 40 s, and is in the
    // kitchen from 83 s to 95 s.
    struct Expected {
        const char* title;
        const char* body;
        double earliest, latest; // seconds into the walk
        const char* room;        // where the walker is then; empty: anywhere
    };
    const Expected expected[] = {
        // Entering the open space beacon's region: at its door or inside.
        {"Desks in the open space", "Three hot desks are free in the open space today.", 29, 41, ""},
        // Leaving the meeting room beacon's region: 30 s after its last
        // reading in range, heard from the corridor until about 20 s.
        {"Thanks for meeting with us", "How was the meeting room? Rate it in two taps.", 45, 60, ""},
        // Active: the region is entered at the kitchen's door, the campaign
        // waits for the signal to reach -75 dBm inside.
        {"Welcome to the kitchen", "Fresh coffee is on the counter. Help yourself!", 84, 96, "Kitchen"},
    };
    ASSERT_EQ(result.notifications.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].title);
        const VisitNotification& notification = result.notifications[i];
        EXPECT_EQ(notification.campaignTitle, expected[i].title);
        EXPECT_EQ(notification.body, expected[i].body);
        EXPECT_GE(notification.secondsIntoWalk, expected[i].earliest);
        EXPECT_LE(notification.secondsIntoWalk, expected[i].latest);
        if (*expected[i].room) {
            EXPECT_EQ(roomAt(notification.secondsIntoWalk), expected[i].room);
        }
    }
    EXPECT_EQ(service.triggerRequestCount(), std::size(expected));
    EXPECT_EQ(notifications->deliveredNotifications().size(), std::size(expected));
    EXPECT_EQ(notifications->authorizationStatus(), usernotifications::AuthorizationStatus::Authorized);

    // The platform's side: the walk ends by the kitchen, far from the others.
    EXPECT_EQ(regionState(1), location::RegionState::Outside);
    EXPECT_EQ(regionState(11), location::RegionState::Outside);
    EXPECT_EQ(regionState(4), location::RegionState::Inside);
    // The positioning still ran on the same walk.
    EXPECT_GE(result.walk.fixes.size(), 90u);
    // The host's settings are as before the visit.
    EXPECT_EQ(OVCampaignManager::activeManager(), nullptr);
    EXPECT_EQ(OVMinimumRSSIForCampaignTrigger, std::nullopt);
}

TEST_F(CampaignVisitTest, AVisitThatCannotRunSaysWhyAndLeavesNothingRunning) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string error;
    };
    const Case cases[] = {
        {"the user refused notifications earlier",
         [&] { notifications->setAuthorizationStatus(usernotifications::AuthorizationStatus::Denied); },
         "notifications are not allowed"},
        {"the campaigns cannot be loaded",
         [&] {
             service.server().reply("GET", "/api/locations/" + service.appIdentifier() + "/campaigns",
                                    Reply{.status = 404, .body = R"({"detail": "Not found."})"});
         },
         "the campaigns of venue-1 could not be loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        try {
            visit();
            ADD_FAILURE() << "the visit ran";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.error);
        }
        EXPECT_EQ(OVCampaignManager::activeManager(), nullptr);
        EXPECT_EQ(OVMinimumRSSIForCampaignTrigger, std::nullopt);
        EXPECT_TRUE(notifications->deliveredNotifications().empty());
        notifications->setAuthorizationStatus(usernotifications::AuthorizationStatus::NotDetermined);
    }
}

} // namespace
