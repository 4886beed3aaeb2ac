#include "Classes/Analytics/Base/OVDAnalyticsHeatMapEvent.h"

#include <gtest/gtest.h>

namespace {

TEST(AnalyticsHeatMapEvent, HoldsItsLocationInTheHeatMapCollection) {
    // The event only holds the location; any shared object of that type will do here.
    const std::shared_ptr<OVLocation> none;
    const auto event = OVDAnalyticsHeatMapEvent::eventWithLocation(none);
    EXPECT_EQ(event->collection(), OVDAnalyticsCollectionHeatMap);
    EXPECT_EQ(event->type(), 0);
    EXPECT_EQ(event->location(), nullptr);
    const OVDAnalyticsHeatMapEvent other(4, nullptr);
    EXPECT_EQ(other.type(), 4);
    EXPECT_EQ(other.collection(), 2);
}

} // namespace
