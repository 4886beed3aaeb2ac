/*
 * Pins the type numbers of lifecycle events, most of which carry nothing else: the Boolean
 * factories choose between two neighbouring types, such as 3 for loginEvent(true) and 4 for
 * loginEvent(false), and leave fromBackground() false. The URL event carries more, with its own
 * copy of the URL and a fromBackground flag.
 */
#include "Classes/Analytics/Base/OVDAnalyticsLifecycleEvent.h"

#include <gtest/gtest.h>

namespace {

using Event = OVDAnalyticsLifecycleEvent;

TEST(AnalyticsLifecycleEvent, FactoriesGiveTheirTypesWithNoURL) {
    const std::pair<std::shared_ptr<Event>, std::int64_t> cases[] = {
        {Event::openedEvent(), 0},
        {Event::launchEvent(), 1},
        {Event::forceClosedEvent(), 2},
        {Event::loginEvent(true), 3},
        {Event::loginEvent(false), 4},
        {Event::logoutEvent(), 5},
        {Event::backgroundedEvent(), 6},
        {Event::notificationsEnabledEvent(true), 7},
        {Event::notificationsEnabledEvent(false), 8},
        {Event::locationSharingEnabledEvent(true), 9},
        {Event::locationSharingEnabledEvent(false), 10},
        {Event::termsAcceptedEvent(), 11},
        {Event::localNotificationReceivedEvent(), 12},
        {std::make_shared<Event>(42), 42},
    };
    for (const auto& [event, type] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(event->collection(), OVDAnalyticsCollectionLifecycle);
        EXPECT_EQ(event->type(), type);
        EXPECT_EQ(event->url(), std::nullopt);
        EXPECT_FALSE(event->fromBackground());
    }
}

TEST(AnalyticsLifecycleEvent, URLEventIsAnOpenedEventWithURLAndFlag) {
    std::string url = "orvane://maps/12";
    auto event = Event::urlEvent(url, true);
    url += "/changed";
    // Both report type 0, so a consumer has to look at url() to tell a URL event from a plain
    // opening.
    EXPECT_EQ(event->type(), Event::openedEvent()->type());
    EXPECT_EQ(event->url(), std::optional<std::string>("orvane://maps/12"));
    EXPECT_TRUE(event->fromBackground());
}

} // namespace
