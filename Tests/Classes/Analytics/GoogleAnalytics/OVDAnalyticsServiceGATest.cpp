/*
 * Checks how the service translates analytics events into tracker hits and globals into tracker
 * parameters. Events are built from shared test subjects, tracked through the service and compared
 * with what a recording tracker received; globals are read back from that tracker's parameters. In
 * harness mode the hit stays with the service and the tracker gets nothing. The last test goes
 * through the manager to check that services with the same tracking ID use one tracker.
 */
#include "Classes/Analytics/GoogleAnalytics/OVDAnalyticsServiceGA.h"
#include "Classes/Analytics/Base/OVDAnalyticsCampaignEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsDirectionsEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsHeatMapEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsLifecycleEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsLocationSharingEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsMapEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsScreenViewEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsSearchEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsUserEngagementEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "EmbeddedLibs/OAI/OAI.h"
#include "Tests/Classes/Analytics/AnalyticsSubjects.h"

#include <gtest/gtest.h>

namespace {

using Hit = OVDAnalyticsServiceGA::Hit;

// Keeps hits and parameters apart, so a test can look at globals without sending anything. The
// unnamed namespace lets it share its name with the differently built tracker of the controller
// test.
class RecordingTracker : public OAITracker {
public:
    void set(const std::string& name, const std::optional<std::string>& value) override {
        if (value) parameters[name] = *value;
        else parameters.erase(name);
    }
    std::optional<std::string> get(const std::string& name) const override {
        auto found = parameters.find(name);
        return found == parameters.end() ? std::nullopt : std::optional(found->second);
    }
    void send(const Hit& hit) override { sent.push_back(hit); }

    Hit parameters;
    std::vector<Hit> sent;
};

class GoogleAnalyticsService : public ::testing::Test {
protected:
    std::shared_ptr<AnalyticsSubjects> subjects = std::make_shared<AnalyticsSubjects>();
    // The reader is in place before a test builds its events from the subjects, and it must be
    // declared after `subjects`, which it is given.
    OVDAnalyticsSubjectReader::Slot::Scope readerScope{subjects};
    std::shared_ptr<RecordingTracker> tracker = std::make_shared<RecordingTracker>();
    // Declared after the tracker because its constructor already writes to it: cd2 is set before a
    // test makes its first call.
    std::shared_ptr<OVDAnalyticsServiceGA> service = std::make_shared<OVDAnalyticsServiceGA>("UA-1", tracker);
};

// Builds an expected hit. Parts left out get no key, so event("Sharing", std::nullopt) is just t
// and ec, and a service that sent an empty action would fail the comparison.
Hit event(const char* category, std::optional<std::string> action, std::optional<std::string> label = std::nullopt,
          std::optional<std::string> value = std::nullopt) {
    Hit hit{{"t", "event"}, {"ec", category}};
    if (action) hit["ea"] = *action;
    if (label) hit["el"] = *label;
    if (value) hit["ev"] = *value;
    return hit;
}

TEST_F(GoogleAnalyticsService, MapsEveryCollectionAndTypeOntoItsHitOrNone) {
    auto campaign = subjects->campaign({.identifier = "camp-7"});
    auto location = subjects->location({.mapID = "floor-1", .x = 12, .y = 40.25});
    auto toFriend = subjects->route({.toFriend = true});
    auto toPlace = subjects->route({});
    auto placemark = std::make_shared<OVPlacemark>();
    placemark->setKey(OVEditorKey::keyWithIdentifier(std::string("pm-1")));
    placemark->setName("Kitchen");
    using Life = OVDAnalyticsLifecycleEvent;
    using Engagement = OVDAnalyticsUserEngagementEvent;
    // A case without a hit expects that nothing is sent at all, not that an empty hit is.
    struct Case {
        const char* name;
        OVDAnalyticsEventPtr event;
        std::optional<Hit> hit;
    };
    // Some events send a hit only with the right details: an exit needs its dwell time, a started
    // route must lead to a friend, and a search needs a chosen result. An exit after 119 seconds
    // gives the action Dwell01 and the value 119. The heat map label joins map, x and y, with 12.0
    // written as 12. Switches send 1 or 0. The unknown sharing code 9 still sends its category,
    // without an action.
    const Case cases[] = {
        {"trigger", OVDAnalyticsCampaignEvent::triggerEvent(campaign, "b"), event("Campaign", "Trigger", "camp-7")},
        {"exit", OVDAnalyticsCampaignEvent::exitEvent(campaign, "b", 119),
         event("Campaign", "Dwell01", "camp-7", "119")},
        {"exit without dwell", OVDAnalyticsCampaignEvent::exitEvent(campaign, "b", std::nullopt), std::nullopt},
        {"route to a friend", OVDAnalyticsDirectionsEvent::startRoute(toFriend),
         event("Sharing", "Requested Directions")},
        {"route to a place", OVDAnalyticsDirectionsEvent::startRoute(toPlace), std::nullopt},
        {"route end", OVDAnalyticsDirectionsEvent::endRoute(toPlace, 1), event("Directions", "End", std::nullopt, "1")},
        {"overview", OVDAnalyticsDirectionsEvent::overviewFromRoute(toPlace), std::nullopt},
        {"heat map", OVDAnalyticsHeatMapEvent::eventWithLocation(location),
         event("Heatmap", "Location", "floor-1/12,40.25")},
        {"opened by URL", Life::urlEvent("orvane://x", false), event("Application", "Open URL", "orvane://x")},
        {"opened", Life::openedEvent(), std::nullopt},
        {"launch", Life::launchEvent(), event("Application", "Launch")},
        {"sign in", Life::loginEvent(true), event("Application", "Sign In", "Success")},
        {"sign in failed", Life::loginEvent(false), event("Application", "Sign In", "Failure")},
        {"push off", Life::notificationsEnabledEvent(false), event("Mobile_Priming", "Push", "userchoices", "0")},
        {"sharing on", Life::locationSharingEnabledEvent(true),
         event("Mobile_Priming", "Location", "userchoices", "1")},
        {"local notification", Life::localNotificationReceivedEvent(),
         event("Application", "Local Notification", "Received")},
        {"force closed", Life::forceClosedEvent(), std::nullopt},
        {"backgrounded", Life::backgroundedEvent(), std::nullopt},
        {"invite accepted", OVDAnalyticsLocationSharingEvent::inviteAccepted(), event("Sharing", "Invite Accepted")},
        {"sharing code 9", std::make_shared<OVDAnalyticsLocationSharingEvent>(9), event("Sharing", std::nullopt)},
        {"map", OVDAnalyticsMapEvent::eventWithMapID("floor-1"), std::nullopt},
        {"screen", OVDAnalyticsScreenViewEvent::eventWithScreenName("Home"), Hit{{"t", "screenview"}, {"cd", "Home"}}},
        {"search used", OVDAnalyticsSearchEvent::eventWithQuery("cof"), std::nullopt},
        {"search chosen", OVDAnalyticsSearchEvent::eventWithQuery("cof", "Coffee"),
         Hit{{"t", "screenview"}, {"cd", "search/cof - Coffee"}}},
        {"placemark", Engagement::placemarkTapped(placemark), event("Annotation", "Select", "placemark/pm-1/Kitchen")},
        {"no placemark", Engagement::placemarkTapped(nullptr), std::nullopt},
        {"custom", Engagement::customPlacemarkTappedWithName("Desk", "m"),
         event("Annotation", "Select", "custom/Desk")},
        {"friend", Engagement::friendTappedWithName("Ann", "m"), event("Sharing", "Selected Friend")},
        {"user location", Engagement::userLocationTappedWithMapID("m"), event("Annotation", "Select", "userlocation")},
        {"tab", Engagement::tabPressed("t"), std::nullopt},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that a hit left from the previous one cannot stand in for a
        // missing one. The comparison with a list of one also catches a hit sent twice.
        tracker->sent.clear();
        service->track(c.event);
        if (c.hit) EXPECT_EQ(tracker->sent, std::vector<Hit>{*c.hit}) << c.name;
        else EXPECT_TRUE(tracker->sent.empty()) << c.name;
    }
}

TEST_F(GoogleAnalyticsService, DwellBuckets) {
    // The results fit whole minutes, rounded down, with the bucket named after its highest minute.
    // 119 s is minute 1 and gives Dwell01, 120 s is minute 2, and 180 s is minute 3 and falls into
    // Dwell05. 2700 s is exactly 45 minutes and still belongs to Dwell45. 3659 s is minute 60, one
    // second before Dwell60+ begins. Zero shares the first bucket.
    const std::pair<double, const char*> cases[] = {{0, "Dwell01"},   {119, "Dwell01"},  {120, "Dwell02"},
                                                    {180, "Dwell05"}, {3659, "Dwell60"}, {3660, "Dwell60+"},
                                                    {2700, "Dwell45"}};
    for (const auto& [seconds, bucket] : cases)
        EXPECT_EQ(OVDAnalyticsServiceGA::dwellBucket(seconds), bucket) << seconds;
}

TEST_F(GoogleAnalyticsService, GlobalsBecomeCustomDimensions) {
    // Read with at(), which throws when a parameter is missing, so an unset dimension fails the
    // test instead of reading as empty.
    EXPECT_EQ(tracker->parameters.at("cd2"), "5.8.0");
    // The identifier is "GA" followed by the tracking ID UA-1.
    EXPECT_EQ(service->identifier(), "GAUA-1");
    service->setGlobal(OVDAnalyticsGlobalOrgName, "Acme");
    service->setGlobal(OVDAnalyticsGlobalLocationName, "HQ");
    EXPECT_EQ(tracker->parameters.at("cd7"), "Acme - HQ");
    // Two globals share cd7, so changing one has to rebuild it from both. Without the organisation
    // the location stands alone, with no " - " left in front.
    service->setGlobal(OVDAnalyticsGlobalOrgName, std::nullopt);
    EXPECT_EQ(tracker->parameters.at("cd7"), "HQ");
    service->setGlobal(OVDAnalyticsGlobalLocationID, "venue-1");
    service->setGlobal(OVDAnalyticsGlobalOrgID, "org-1");
    service->setGlobal(OVDAnalyticsGlobalVertical, "Retail");
    EXPECT_EQ(tracker->parameters.at("cd1"), "venue-1");
    EXPECT_EQ(tracker->parameters.at("cd3"), "org-1");
    EXPECT_EQ(tracker->parameters.at("cd4"), "Retail");
    // Anything but the whitelabel type counts as "SDK", including no type at all: here a missing
    // value does not remove the parameter, unlike a cleared name that merely drops out of cd7.
    for (const std::optional<std::string>& type :
         {std::optional<std::string>("SDK"), std::optional<std::string>(), std::optional<std::string>("Other")}) {
        service->setGlobal(OVDAnalyticsGlobalAppType, type);
        EXPECT_EQ(tracker->parameters.at("cd5"), "SDK");
    }
    service->setGlobal(OVDAnalyticsGlobalAppType, std::string(kOVDAnalyticsAppTypeWhitelabel));
    EXPECT_EQ(tracker->parameters.at("cd5"), "Whitelabel");
    // A copy of all parameters, so the check notices a change to any of them and not just to one
    // expected key.
    const auto before = tracker->parameters;
    service->setGlobal(4, "ignored");
    EXPECT_EQ(tracker->parameters, before);
}

TEST_F(GoogleAnalyticsService, TheTestHarnessKeepsTheHitInsteadOfSendingIt) {
    service->setTestHarness(true);
    service->track(OVDAnalyticsLifecycleEvent::launchEvent());
    // Both halves matter: the hit must be missing from the tracker and complete in the kept
    // message.
    EXPECT_TRUE(tracker->sent.empty());
    EXPECT_EQ(service->testHarnessLastMessage(), event("Application", "Launch"));
}

TEST(GoogleAnalyticsServices, ServicesOfOneTrackingIDShareItsTracker) {
    // Set up before the manager adds its services, so that their trackers come from this
    // dispatcher and the lookup at the end asks the same one.
    OAI::Scope dispatcher{OAI::create()};
    auto manager = OVDAnalyticsManager::create();
    manager->addGAServiceWithID("UA-9");
    manager->addGAServiceWithID("UA-9");
    // Adding an ID twice still makes two services; only the tracker behind them is shared. The
    // fatal check also protects the two index reads below.
    ASSERT_EQ(manager->services().size(), 2u);
    auto first = std::dynamic_pointer_cast<OVDAnalyticsServiceGA>(manager->services()[0]);
    auto second = std::dynamic_pointer_cast<OVDAnalyticsServiceGA>(manager->services()[1]);
    // A cast gives null if a service has another type, and both pointers are used right after
    // this.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->tracker(), second->tracker());
    // Equal trackers alone could both be null or come from elsewhere; this ties them to the
    // dispatcher's own tracker for the ID.
    EXPECT_EQ(first->tracker(), dispatcher->trackerWithTrackingId("UA-9"));
}

} // namespace
