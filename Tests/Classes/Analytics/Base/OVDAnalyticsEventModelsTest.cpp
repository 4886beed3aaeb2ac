/*
 * Pins the collection number, type number and optional fields that the factories of the
 * directions, location sharing, map, screen view, search and user engagement events give. Type
 * numbers start again at 0 in each collection, so an event is identified by the pair and not by
 * its type alone. A placemark tap also derives a field, taking its map from the placemark's key.
 */
#include "Classes/Analytics/Base/OVDAnalyticsDirectionsEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsLocationSharingEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsMapEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsScreenViewEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsSearchEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsUserEngagementEvent.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"

#include <gtest/gtest.h>

namespace {

// One row of the table below; factory is only the name printed when a check on that row fails.
struct Made {
    const char* factory;
    OVDAnalyticsEventPtr event;
    OVDAnalyticsCollection collection;
    std::int64_t type;
};

TEST(AnalyticsEventModels, EveryFactoryFixesItsCollectionAndType) {
    using Sharing = OVDAnalyticsLocationSharingEvent;
    using Engagement = OVDAnalyticsUserEngagementEvent;
    // Collections are written as numbers instead of named constants, so a factory whose number
    // shifts fails here even if a constant shifted with it. Both eventWithQuery overloads share
    // collection 7 and differ in type: 0 for a query alone, 1 once a result comes with it. Null
    // routes, placemarks and campaigns are accepted, and the type does not depend on them.
    const Made made[] = {
        {"startRoute", OVDAnalyticsDirectionsEvent::startRoute(nullptr), 1, 0},
        {"endRoute", OVDAnalyticsDirectionsEvent::endRoute(nullptr, 1), 1, 1},
        {"overviewFromRoute", OVDAnalyticsDirectionsEvent::overviewFromRoute(nullptr), 1, 2},
        {"accountCreated", Sharing::accountCreated(), 4, 0},
        {"inviteCreated", Sharing::inviteCreated(), 4, 1},
        {"inviteAccepted", Sharing::inviteAccepted(), 4, 2},
        {"inviteRevoked", Sharing::inviteRevoked(), 4, 3},
        {"friendRemoved", Sharing::friendRemoved(), 4, 4},
        {"paused", Sharing::paused(), 4, 5},
        {"resumed", Sharing::resumed(), 4, 6},
        {"eventWithMapID", OVDAnalyticsMapEvent::eventWithMapID("m"), 5, 0},
        {"eventWithScreenName", OVDAnalyticsScreenViewEvent::eventWithScreenName("s"), 6, 0},
        {"eventWithQuery", OVDAnalyticsSearchEvent::eventWithQuery("q"), 7, 0},
        {"eventWithQuery:result", OVDAnalyticsSearchEvent::eventWithQuery("q", "r"), 7, 1},
        {"tabPressed", Engagement::tabPressed("t"), 8, 0},
        {"tilePressed", Engagement::tilePressed("t"), 8, 1},
        {"placemarkTapped", Engagement::placemarkTapped(nullptr), 8, 2},
        {"customPlacemarkTapped", Engagement::customPlacemarkTappedWithName("n", "m"), 8, 3},
        {"friendTapped", Engagement::friendTappedWithName("n", "m"), 8, 4},
        {"userLocationTapped", Engagement::userLocationTappedWithMapID("m"), 8, 5},
        {"notificationTapped", Engagement::notificationTappedForCampaign(nullptr), 8, 6},
    };
    for (const auto& m : made) {
        EXPECT_EQ(m.event->collection(), m.collection) << m.factory;
        EXPECT_EQ(m.event->type(), m.type) << m.factory;
    }
}

TEST(AnalyticsEventModels, FactoriesFillOnlyTheirFields) {
    EXPECT_EQ(OVDAnalyticsDirectionsEvent::startRoute(nullptr)->complete(), std::nullopt);
    // An empty optional never equals 0, so this tells a route ended with 0 from one where complete
    // was not given.
    EXPECT_EQ(OVDAnalyticsDirectionsEvent::endRoute(nullptr, 0)->complete(), 0);
    EXPECT_EQ(OVDAnalyticsSearchEvent::eventWithQuery("q")->result(), std::nullopt);
    EXPECT_EQ(OVDAnalyticsScreenViewEvent("home").type(), 0);

    auto custom = OVDAnalyticsUserEngagementEvent::customPlacemarkTappedWithName("Desk 4", "floor-1");
    EXPECT_EQ(custom->identifier(), "Desk 4");
    EXPECT_EQ(custom->mapID(), "floor-1");
    EXPECT_EQ(custom->placemark(), nullptr);
    auto user = OVDAnalyticsUserEngagementEvent::userLocationTappedWithMapID("floor-1");
    EXPECT_EQ(user->identifier(), std::nullopt);
    EXPECT_EQ(user->mapID(), "floor-1");
}

// The map comes from the key that the placemark's key was made under: pm-1 was made under floor-1,
// so the tap reports floor-1, while pm-2 was made under nothing and its tap has no map.
TEST(AnalyticsEventModels, APlacemarkTapNamesThePlacemarksMap) {
    auto map = OVEditorKey::keyWithIdentifier(std::string("floor-1"));
    auto placemark = std::make_shared<OVPlacemark>();
    placemark->setKey(OVEditorKey::keyWithIdentifier(std::string("pm-1"), map));
    EXPECT_EQ(OVDAnalyticsUserEngagementEvent::placemarkTapped(placemark)->mapID(), "floor-1");
    EXPECT_EQ(OVDAnalyticsUserEngagementEvent::placemarkTapped(placemark)->placemark(), placemark);

    auto orphan = std::make_shared<OVPlacemark>();
    orphan->setKey(OVEditorKey::keyWithIdentifier(std::string("pm-2")));
    EXPECT_EQ(OVDAnalyticsUserEngagementEvent::placemarkTapped(orphan)->mapID(), std::nullopt);
}

} // namespace
