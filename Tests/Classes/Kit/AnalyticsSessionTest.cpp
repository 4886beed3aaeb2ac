/*
 * Runs the kit through a short scripted session and checks what its analytics deliver to two
 * loopback endpoints, an event collector and a measurement-protocol receiver. The fixture points
 * the analytics settings at those endpoints and gives the test its own instances of the shared
 * objects the kit installs. The test then installs and configures the kit, sets the location's
 * dimensions, tracks the events and sends the application to the background, which uploads them.
 * Only after that are the received events and hits compared with what was tracked.
 */
#include "Classes/Analytics/Base/OVDAnalyticsCampaignEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsDirectionsEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsHeatMapEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsMapEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsSubjectReader.h"
#include "Classes/Analytics/Base/OVDAnalyticsUserEngagementEvent.h"
#include "Classes/Analytics/Collector/KeenClient.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Campaigns/OVCampaign.h"
#include "Classes/Core/Config/OVAnalyticsSetup.h"
#include "Classes/Core/Config/OVDomainConfigObserver.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPlacemarkImageProvider.h"
#include "Classes/Directions/OVDirectionsSearchScreen.h"
#include "Classes/Kit/OVKitServices.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/MapView/OVMapViewDebugMenuPresenter.h"
#include "Classes/MapView/OVMapViewSheetPresenter.h"
#include "EmbeddedLibs/OAI/OAI.h"
#include "EmbeddedLibs/OAI/OAILog.h"
#include "EmbeddedLibs/Socket.IO/SIOLog.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Samples/EditorService/AnalyticsCollectorEndpoint.h"
#include "Samples/EditorService/MeasurementProtocolEndpoint.h"
#include "Tests/Support/EditorServiceFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

using foundation::JSON;
using foundation::RunLoop;

namespace {

// The kit started as a host starts it, its analytics pointed at the
// loopback collector and measurement-protocol endpoint, then a short
// session of use.
class AnalyticsSession : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // Starts from a copy of the kit's own settings, so only the property and the two addresses
    // differ. It runs while the members are being initialised and reads both endpoints, which must
    // therefore be declared before analyticsSettings.
    std::shared_ptr<OVAnalyticsSettings> loopbackSettings() const {
        auto settings = std::make_shared<OVAnalyticsSettings>(Orvane::analyticsSettings());
        settings->propertyID = "UA-KIT-1";
        settings->measurementProtocolURL = measurementProtocol.url();
        settings->collectorURL = collector.baseURL();
        return settings;
    }

    // Waits until the kit is found idle in two passes running; a pass that finds new work starts
    // the count again, since a finished request may lead to another. A timeout fails the test but
    // leaves only this function, so the test body carries on.
    void settle() {
        for (int calm = 0; calm < 2;) {
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return idle(); }));
            calm = idle() ? calm + 1 : 0;
        }
    }
    // Covers the editor requests and the collector's client. Measurement-protocol hits are not
    // part of it, and the test has to wait for those separately.
    bool idle() { return !requestManager()->isPerformingOperations() && keenClient->isIdle(); }

    // The hit of the measurement protocol with that category and action.
    std::optional<samples::MeasurementProtocolEndpoint::Hit> hit(const std::string& category,
                                                                 const std::string& action) {
        // A hit need not carry both keys, so each is looked for before at() reads it. If several
        // match, the first one received is returned.
        for (const auto& hit : measurementProtocol.hits())
            if (hit.count("ec") && hit.at("ec") == category && hit.count("ea") && hit.at("ea") == action) return hit;
        return std::nullopt;
    }
    // Sorted, so a test can name the expected labels without depending on the order of arrival. An
    // event without a label still shows up, as an empty string.
    std::vector<std::string> labels(const std::string& collection) {
        std::vector<std::string> found;
        for (const auto& event : collector.eventsIn(collection)) found.push_back(event["payload"].value("label", ""));
        std::sort(found.begin(), found.end());
        return found;
    }

    // Both endpoints come before the settings below, because members are built in the order they
    // are declared and loopbackSettings() asks these two for their addresses.
    samples::AnalyticsCollectorEndpoint collector{server};
    samples::MeasurementProtocolEndpoint measurementProtocol{server};
    OVAnalyticsSettings::Scope analyticsSettings{loopbackSettings()};
    foundation::ManualClock::Scope clock;
    // The slots the kit fills are scoped as members, so they are in place before the test body
    // calls install() and outlast everything it does.
    OVAnalyticsSetup::Slot::Scope analyticsSlot;
    OVPlacemarkImageProvider::Slot::Scope badgeSlot;
    OVDAnalyticsSubjectReader::Slot::Scope readerSlot;
    OVDomainConfigObserver::Slot::Scope domainObserver;
    // The rest of what OVKitServices::install() installs, let go of after.
    OVMapViewSheetPresenter::Slot::Scope sheetSlot;
    OVMapViewDebugMenuPresenter::Slot::Scope debugMenuSlot;
    OVDirectionsSearchScreen::Scope searchScreenSlot;
    SIOLog::Scope socketIOLog;
    SVGLog::Scope svgLog;
    OAILog::Scope oaiLog;
    foundation::Application::Scope application;
    // Created after the settings and the clock above, so both are already the test's own when the
    // manager is built.
    OVDAnalyticsManager::Scope manager{OVDAnalyticsManager::create()};
    OAI::Scope dispatcher{OAI::create()};
    // Kept as a pointer besides its scope, because idle() asks this very client whether it still
    // has work.
    std::shared_ptr<KeenClient> keenClient = std::make_shared<KeenClient>();
    KeenClient::Scope keenScope{keenClient};
};

TEST_F(AnalyticsSession, EventsOfAScriptedSessionReachBothEndpoints) {
    OVKitServices::install();
    configureKit();
    // Fatal on purpose: with a service missing, the checks on the endpoints below would only fail
    // one after another.
    ASSERT_EQ(manager->services().size(), 2u);

    // The location's data arrives: the collector session starts.
    manager->addCustomDimensionsForLocationID(
        "venue-1", {{"org_id", "org-1"}, {"org_name", "Acme"}, {"location_name", "HQ"}, {"vertical", "Retail"}});
    // Lets the work set off by the dimensions finish before the user's events are tracked.
    settle();

    auto floor = OVEditorKey::keyWithIdentifier(std::string("floor-1"));
    manager->track(OVDAnalyticsMapEvent::eventWithMapID("floor-1"));
    auto kitchen = std::make_shared<OVPlacemark>();
    // The floor's key is the parent of the placemark's key, and the tap event takes its map id
    // from there; the event itself is given no map.
    kitchen->setKey(OVEditorKey::keyWithIdentifier(std::string("pm-1"), floor));
    kitchen->setName("Kitchen");
    manager->track(OVDAnalyticsUserEngagementEvent::placemarkTapped(kitchen));
    auto location = std::make_shared<OVLocation>();
    location->setMapKey(floor);
    location->setPoint({12, 40.25});
    manager->track(OVDAnalyticsHeatMapEvent::eventWithLocation(location));
    // A null route is accepted at both ends of the directions: the events are still sent, and the
    // 1 given to endRoute() becomes the hit's value.
    manager->track(OVDAnalyticsDirectionsEvent::startRoute(nullptr));
    manager->track(OVDAnalyticsDirectionsEvent::endRoute(nullptr, 1));
    auto campaign = std::make_shared<OVCampaign>();
    campaign->setKey(OVEditorKey::keyWithIdentifier(std::string("camp-1")));
    campaign->setType("active");
    manager->track(OVDAnalyticsCampaignEvent::triggerEvent(campaign, "beacon-4"));

    // The user leaves the application: the collector's queue and the
    // measurement-protocol hits are uploaded.
    application->resignActive();
    // Follows resignActive(), the order in which the platform reports an application leaving the
    // screen.
    application->enterBackground();
    settle();
    // settle() does not watch these hits, so they get a wait of their own. It accepts more than
    // four, so a surplus hit shows up as a wrong count at the end and not as a timeout here.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return measurementProtocol.hits().size() >= 4; }));

    // The endpoints note requests that break their rules; an empty list means what arrived was
    // also well formed by their checks.
    EXPECT_TRUE(collector.violations().empty());
    EXPECT_TRUE(measurementProtocol.violations().empty());

    // Alphabetical because labels() sorts: the session started before it was sent to the
    // background. The directions labels are turned round in the same way.
    EXPECT_EQ(labels("lifecycle"), (std::vector<std::string>{"Application Backgrounded", "Session Start"}));
    EXPECT_EQ(labels("maps"), std::vector<std::string>{"Map View"});
    EXPECT_EQ(labels("directions"), (std::vector<std::string>{"Directions End", "Directions Start"}));
    // at(0) throws when the collection is empty, so a missing event fails the test instead of
    // being read out of bounds.
    auto tap = collector.eventsIn("user_engagement").at(0);
    EXPECT_EQ(tap["payload"]["annotation"], (JSON{{"id", "pm-1"}, {"name", "Kitchen"}}));
    EXPECT_EQ(tap["payload"]["map"]["id"], "floor-1");
    auto trigger = collector.eventsIn("campaigns").at(0);
    // The trigger type comes from triggerEvent(), as the campaign above was given only a key and a
    // type.
    EXPECT_EQ(trigger["payload"]["campaign"],
              (JSON{{"id", "camp-1"}, {"campaignType", "active"}, {"triggerType", "enter"}}));
    EXPECT_EQ(trigger["payload"]["beacon"]["id"], "beacon-4");
    // The ids in the context come from the dimensions set at the start, not from the campaign
    // event.
    EXPECT_EQ(trigger["context"]["orvane"]["orgId"], "org-1");
    EXPECT_EQ(trigger["context"]["orvane"]["locationId"], "venue-1");
    EXPECT_EQ(trigger["context"]["app"]["appType"], "SDK");
    auto heat = collector.eventsIn("heatmaps").at(0);
    // A heat map event must go out without the anonymous id, while it still names the map.
    EXPECT_FALSE(heat["context"].contains("anonymousId"));
    EXPECT_EQ(heat["context"]["orvane"]["map"]["id"], "floor-1");
    EXPECT_EQ(heat["payload"]["coordinates"], (JSON{{"x", 12}, {"y", 40.25}}));

    auto campaignHit = hit("Campaign", "Trigger");
    ASSERT_TRUE(campaignHit);
    EXPECT_EQ(campaignHit->at("el"), "camp-1");
    EXPECT_EQ(campaignHit->at("tid"), "UA-KIT-1");
    // The dimensions set at the start travel in numbered fields: the location's id in cd1, the
    // organisation's id in cd3 and the vertical in cd4.
    EXPECT_EQ(campaignHit->at("cd1"), "venue-1");
    EXPECT_EQ(campaignHit->at("cd2"), "5.8.0");
    EXPECT_EQ(campaignHit->at("cd3"), "org-1");
    EXPECT_EQ(campaignHit->at("cd4"), "Retail");
    EXPECT_EQ(campaignHit->at("cd5"), "SDK");
    // Built from two dimensions, the organisation's name "Acme" and the location's name "HQ",
    // joined by " - ".
    EXPECT_EQ(campaignHit->at("cd7"), "Acme - HQ");
    ASSERT_TRUE(hit("Annotation", "Select"));
    // Kind, id and name of the tapped item, joined by slashes.
    EXPECT_EQ(hit("Annotation", "Select")->at("el"), "placemark/pm-1/Kitchen");
    ASSERT_TRUE(hit("Heatmap", "Location"));
    // The map's id, then the point; 12 is written without decimals and 40.25 keeps both of its
    // own.
    EXPECT_EQ(hit("Heatmap", "Location")->at("el"), "floor-1/12,40.25");
    ASSERT_TRUE(hit("Directions", "End"));
    EXPECT_EQ(hit("Directions", "End")->at("ev"), "1");
    // Six events were tracked, but just the four looked up above produce a hit: the map view and
    // the start of directions reach the collector alone.
    EXPECT_EQ(measurementProtocol.hits().size(), 4u);
}

} // namespace
