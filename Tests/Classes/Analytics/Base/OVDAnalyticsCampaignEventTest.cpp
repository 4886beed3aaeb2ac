/*
 * Pins what a campaign event carries: the two factories fix type 0 for a trigger and 1 for an
 * exit, the constructor takes the type as given, and each of them lands in the campaign
 * collection. Only the exit factory takes a dwell time, while the setters can fill or clear the
 * optional fields afterwards.
 */
#include "Classes/Analytics/Base/OVDAnalyticsCampaignEvent.h"

#include <gtest/gtest.h>

namespace {

using Event = OVDAnalyticsCampaignEvent;

TEST(AnalyticsCampaignEvent, FactoriesGiveTheirTypesInTheCampaignCollection) {
    // The event only holds the campaign; any shared object of that type will do here.
    const std::shared_ptr<OVCampaign> none;
    struct Case {
        std::shared_ptr<Event> event;
        std::int64_t type;
        std::optional<double> dwellTime;
    };
    const Case cases[] = {
        {Event::triggerEvent(none, "AA:BB"), 0, std::nullopt},
        {Event::exitEvent(none, "AA:BB", 42.5), 1, 42.5},
        {std::make_shared<Event>(7, none, "AA:BB", std::nullopt), 7, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.event->collection(), OVDAnalyticsCollectionCampaign);
        EXPECT_EQ(c.event->type(), c.type);
        EXPECT_EQ(c.event->campaign(), nullptr);
        EXPECT_EQ(c.event->beaconID(), std::optional<std::string>("AA:BB"));
        EXPECT_EQ(c.event->dwellTime(), c.dwellTime);
    }
}

TEST(AnalyticsCampaignEvent, KeepsItsOwnCopyOfTheBeaconIdentifier) {
    std::string beacon = "AA:BB";
    auto event = Event::triggerEvent(nullptr, beacon);
    // If the event held a reference to the caller's string, this would turn its identifier into
    // AA:BB:CC.
    beacon += ":CC";
    EXPECT_EQ(event->beaconID(), std::optional<std::string>("AA:BB"));
    event->setDwellTime(3);
    event->setBeaconID(std::nullopt);
    EXPECT_EQ(event->dwellTime(), std::optional<double>(3));
    EXPECT_EQ(event->beaconID(), std::nullopt);
}

} // namespace
