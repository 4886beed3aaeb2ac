#include "Samples/DesktopHost/PinnedDateClock.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A tour's date stands still only while the walk is paused: with the walk
// moving, the kit measures ages by the date (a stale position, a reroute),
// so it must move with the clock beneath. Uptime and alarms are always
// those of the clock beneath.
TEST(PinnedDateClock, ATourDateStandsStillOnlyWhileTheWalkIsPaused) {
    for (const bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "walk paused" : "walk moving");
        const auto base = std::make_shared<foundation::ManualClock>(1000.0, foundation::Date(1'750'000'000.0));
        const auto tour = desktop::PinnedDateClock::forTour(base, paused);
        const double startDate = tour->now().timeIntervalSince1970();
        EXPECT_EQ(startDate, paused ? desktop::PinnedDateClock::TourDate : 1'750'000'000.0);

        int fired = 0;
        tour->scheduleAlarm(1005.0, [&] { ++fired; });
        base->advance(10);
        EXPECT_EQ(tour->uptime(), 1010.0);
        EXPECT_EQ(fired, 1) << "the alarm runs on the clock beneath";
        EXPECT_EQ(tour->now().timeIntervalSince1970() - startDate, paused ? 0.0 : 10.0);
    }
}

} // namespace
