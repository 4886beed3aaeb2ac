/*
 * Checks the JSON that the collector's event, campaign and context models build for upload. Events
 * turn their type number into category, label and event type, then add the fields that apply to
 * that type. Facts about campaigns and routes come from an AnalyticsSubjects instance, so it is
 * installed as the subject reader before a model is built from them. Where whole objects are
 * compared, an extra key fails as well as a missing one.
 */
#include "Classes/Analytics/Collector/Events/OVDKeenCampaignEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenCoordinate.h"
#include "Classes/Analytics/Collector/Events/OVDKeenDirectionsEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenLifecycleEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenLocationSharingEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenMapEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenSearchEvent.h"
#include "Classes/Analytics/Collector/Events/OVDKeenUserEngagementEvent.h"
#include "Classes/Analytics/Collector/OVDKeenContext.h"
#include "Platform/Foundation/Clock.h"
#include "Tests/Classes/Analytics/AnalyticsSubjects.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using foundation::JSON;

namespace {

TEST(CollectorPayloads, ARegionExitCarriesItsDwellTimeInMinutesAndBucket) {
    // Seconds are cut down to whole minutes, so 59 gives 0. The upper end of a bucket belongs to
    // it: 600 s is 10 minutes and stays in 0:10, 660 s is 11 and moves to 10:30, and 61 minutes is
    // already 60+.
    const std::tuple<double, long, const char*> cases[] = {
        {59, 0, "0:10"},     {600, 10, "0:10"},   {660, 11, "10:30"}, {1800, 30, "10:30"},
        {1860, 31, "30:60"}, {3600, 60, "30:60"}, {3660, 61, "60+"}};
    for (const auto& [seconds, minutes, bucket] : cases) {
        auto json = OVDKeenCampaignEvent::regionExitWithCampaign(nullptr, "b-1", seconds)->toJSON();
        EXPECT_EQ(json["dwellTime"], (JSON{{"inMinutes", minutes}, {"bucket", bucket}})) << seconds;
    }
    // The 600 s dwell time given here is absent from the expected JSON: type 0 is a trigger, and a
    // trigger does not write one. In the campaign, the numbers 0 and 1 come out as active and
    // exit.
    auto trigger =
        std::make_shared<OVDKeenCampaignEvent>(0, std::make_shared<OVDKeenCampaign>("c-1", 0, 1), "b-1", 600);
    EXPECT_EQ(trigger->toJSON(),
              (JSON{{"category", "Campaigns"},
                    {"label", "Campaign Triggered"},
                    {"eventType", "campaign_triggered"},
                    {"beacon", {{"id", "b-1"}}},
                    {"campaign", {{"id", "c-1"}, {"campaignType", "active"}, {"triggerType", "exit"}}}}));
}

TEST(CollectorPayloads, CampaignSummariesFromTheCampaignsFacts) {
    auto subjects = std::make_shared<AnalyticsSubjects>();
    // Held for its lifetime only: the facts of the campaigns below are read through subjects while
    // this scope is open.
    OVDAnalyticsSubjectReader::Slot::Scope reader{subjects};
    auto passive = OVDKeenCampaign::campaignFrom(subjects->campaign({"c-1", "passive", true}));
    EXPECT_EQ(passive->toJSON(), (JSON{{"id", "c-1"}, {"campaignType", "passive"}, {"triggerType", "exit"}}));
    // A campaign without a type counts as passive, not as active, whose number is 0.
    auto untyped = OVDKeenCampaign::campaignFrom(subjects->campaign({"c-2", std::nullopt, false}));
    EXPECT_EQ(untyped->toJSON(), (JSON{{"id", "c-2"}, {"campaignType", "passive"}, {"triggerType", "enter"}}));
    EXPECT_EQ(OVDKeenCampaign::campaignFrom(subjects->campaign({"c-3", "active", false}))->campaignType(), 0);
    EXPECT_EQ(OVDKeenCampaign::campaignFrom(nullptr), nullptr);
}

TEST(CollectorPayloads, DirectionsDescribeBothEndsOfTheRoute) {
    auto subjects = std::make_shared<AnalyticsSubjects>();
    OVDAnalyticsSubjectReader::Slot::Scope reader{subjects};
    // An end with a placemark is described by map and placemark alone; the x and y given for p-1
    // are left out.
    auto betweenPlacemarks = subjects->route(
        {.from = {.mapID = "m-1", .placemarkID = "p-1", .x = 1, .y = 2}, .to = {.mapID = "m-2", .placemarkID = "p-2"}});
    auto json = OVDKeenDirectionsEvent::startRoute(betweenPlacemarks)->toJSON();
    EXPECT_EQ(json["from"], (JSON{{"map", {{"id", "m-1"}}}, {"placemarkId", "p-1"}}));
    EXPECT_EQ(json["to"], (JSON{{"map", {{"id", "m-2"}}}, {"placemarkId", "p-2"}}));
    EXPECT_EQ(json["label"], "Directions Start");

    // Without a placemark the coordinates stand in, and an end without a map id gets no map key at
    // all.
    auto fromAPoint = subjects->route({.from = {.mapID = "m-1", .x = 1.5, .y = 2}, .to = {.x = 3, .y = 4}});
    json = OVDKeenDirectionsEvent::endRoute(fromAPoint)->toJSON();
    EXPECT_EQ(json["from"], (JSON{{"map", {{"id", "m-1"}}}, {"coordinates", {{"x", 1.5}, {"y", 2.0}}}}));
    EXPECT_EQ(json["to"], (JSON{{"coordinates", {{"x", 3.0}, {"y", 4.0}}}}));
    EXPECT_EQ(json["eventType"], "directions_end");
}

TEST(CollectorPayloads, LabelsAndEventTypesOfEachClassAndNoneOutsideTheirTables) {
    EXPECT_EQ(OVDKeenLifecycleEvent::sessionStart()->label(), "Session Start");
    // The collector numbers its types separately from the model: 5 is backgrounded here, while
    // OVDAnalyticsLifecycleEvent uses 6 for that and 5 for logging out.
    EXPECT_EQ(OVDKeenLifecycleEvent::eventWithType(5)->eventType(), "application_backgrounded");
    EXPECT_FALSE(OVDKeenLifecycleEvent::eventWithURL(std::nullopt)->toJSON().contains("url"));
    EXPECT_EQ(OVDKeenLifecycleEvent::eventWithURL("orvane://x")->toJSON()["url"], "orvane://x");
    EXPECT_EQ(OVDKeenLocationSharingEvent::friendInvited()->eventType(), "friend_invited");
    EXPECT_EQ(OVDKeenMapEvent::viewWithMapID("m")->toJSON(),
              (JSON{{"category", "Maps"}, {"label", "Map View"}, {"eventType", "map_view"}, {"map", {{"id", "m"}}}}));
    EXPECT_EQ(OVDKeenSearchEvent::eventWithQuery("cof")->toJSON()["query"], "cof");

    // A type outside the table drops label and event type. The lifecycle event keeps its category,
    // whereas a user engagement event takes the category from its type too (Maps for annotation
    // taps, App Engagement for tabs) and so ends up empty.
    auto outside = OVDKeenLifecycleEvent::eventWithType(12)->toJSON();
    EXPECT_EQ(outside, (JSON{{"category", "Lifecycle Events"}}));
    EXPECT_EQ(std::make_shared<OVDKeenUserEngagementEvent>(9, OVDKeenUserEngagementEvent::Fields{})->toJSON(),
              JSON::object());
    EXPECT_EQ(OVDKeenMapEvent(0, "m").schema(), "com.orvane.analytics/collections/maps/v1.collection.schema.json");
}

TEST(CollectorPayloads, AnnotationTaps) {
    EXPECT_EQ(OVDKeenUserEngagementEvent::userLocationTappedWithMapID("m")->toJSON(),
              (JSON{{"category", "Maps"},
                    {"label", "Annotation Tapped"},
                    {"eventType", "annotation_tapped"},
                    {"map", {{"id", "m"}}},
                    {"annotation", {{"name", "user_location"}}},
                    {"annotation_type", "user_location"}}));
    auto custom = OVDKeenUserEngagementEvent::customPlacemarkTappedWithName("Ann", "m")->toJSON();
    EXPECT_EQ(custom["annotation_type"], "custom");
    EXPECT_EQ(custom["annotation"], (JSON{{"name", "Ann"}}));
    auto tab = OVDKeenUserEngagementEvent::tabPressed("home")->toJSON();
    EXPECT_EQ(tab, (JSON{{"category", "App Engagement"},
                         {"label", "Tab Bar Pressed"},
                         {"eventType", "tabbar_pressed"},
                         {"tab", "home"}}));
}

TEST(CollectorContext, FullAndAnonymousForms) {
    // Fixes the date that the expected timestamp spells out; with a running clock the whole-object
    // comparison could not hold.
    foundation::ManualClock::Scope clock(1000, foundation::Date(1749992587));
    auto orvane = OVDKeenOrvane::modelWithVersion("v1");
    auto app = std::make_shared<OVDKeenApp>("Host", "7", "5.8.0", 0, "com.example.host");
    OVDKeenContext context("A1B2", "en-GB", OVDKeenOS::modelWithName("ios", "6.1"), app, orvane);
    auto full = context.toJSON(false);
    EXPECT_EQ(full, (JSON{{"anonymousId", "A1B2"},
                          {"locale", "en-GB"},
                          {"orvane", {{"modelVersion", "v1"}}},
                          {"os", {{"name", "ios"}, {"version", "6.1"}}},
                          {"app",
                           {{"name", "Host"},
                            {"version", "7"},
                            {"sdkVersion", "5.8.0"},
                            {"appType", "SDK"},
                            {"namespace", "com.example.host"}}},
                          {"timestamp", "2025-06-15T13:03:07Z"}}));
    // The context shares orvane and app with the test, so changes made after its construction
    // reach the next toJSON().
    orvane->setMapID("floor-1");
    app->setAppType(2);
    context.setClientEventID("E-1");
    auto anonymous = context.toJSON(true);
    EXPECT_FALSE(anonymous.contains("anonymousId"));
    EXPECT_EQ(anonymous["orvane"]["map"], (JSON{{"id", "floor-1"}}));
    EXPECT_EQ(anonymous["app"]["appType"], "Whitelabel");
    EXPECT_EQ(anonymous["clientEventId"], "E-1");
    // The map id is still set; it is written only in the anonymous form, just as anonymousId is
    // written only in the full one.
    EXPECT_FALSE(context.toJSON(false)["orvane"].contains("map"));
    EXPECT_EQ(OVDKeenCoordinate(12.5, -3.25).toJSON(), (JSON{{"x", 12.5}, {"y", -3.25}}));
}

} // namespace
