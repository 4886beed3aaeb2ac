/*
 * Builds walkthroughs in memory and checks what recordedWalk makes of them. The first test sends
 * its data through the walkthrough's JSON form before converting it, so a field lost in either
 * step shows up in the same expectations. The second checks the refusal and the reason handed back
 * through the string pointer.
 */
#include "Samples/DesktopHost/WalkPlayback.h"

#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVDeviceMotion.h"
#include "Classes/Location/OVTimeSeries.h"
#include "Classes/Location/OVWalkthrough.h"
#include "Platform/Foundation/UUID.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The major is fixed at 1, so the packed beacon numbers differ by the minor alone.
std::shared_ptr<OVBeaconReading> reading(double time, std::uint16_t minor, std::int64_t rssi,
                                         std::optional<foundation::UUID> uuid) {
    auto reading = std::make_shared<OVBeaconReading>();
    reading->setTimestamp(time);
    reading->setMajor(1);
    reading->setMinor(minor);
    reading->setRssi(rssi);
    reading->setProximityUUID(uuid);
    return reading;
}

// The forward value goes into the Y component, which the test reads back as userAccelerationY.
std::shared_ptr<OVDeviceMotion> motionAt(double time, double forward, double heading) {
    auto motion = std::make_shared<OVDeviceMotion>();
    motion->setTimestamp(time);
    motion->setUserAcceleration({0, forward, 0.1});
    motion->setTrueHeading(heading);
    return motion;
}

} // namespace

// A walk the kit recorded replays as it was sensed: its readings (those
// without a UUID left out) with their packed beacon numbers and RSSI, its
// device motion, over the time they span; the UUID comes from the readings.
TEST(WalkPlayback, ARecordedWalkthroughReplaysItsReadingsAndMotion) {
    const auto uuid = foundation::UUID::fromString("F7826DA6-4FA2-4E98-8024-BC5B71E0893E");
    ASSERT_TRUE(uuid);
    OVWalkthrough recorded;
    // The third of the four readings has no UUID and drops out, so signals[2] is the fourth one,
    // at time 11.
    recorded.setBeaconTimeSeries(std::make_shared<OVTimeSeries>(
        std::vector<OVDataPointPtr>{reading(10, 3, -70, uuid), reading(10, 4, -80, uuid),
                                    reading(10.5, 9, -60, std::nullopt), reading(11, 3, -72, uuid)}));
    recorded.setMotionTimeSeries(
        std::make_shared<OVTimeSeries>(std::vector<OVDataPointPtr>{motionAt(9.95, 0.2, 90), motionAt(10.0, -0.1, 91)}));

    std::string why;
    const auto walk = desktop::WalkPlayback::recordedWalk(OVWalkthrough(recorded.JSON()), &why);
    ASSERT_TRUE(walk) << why;
    EXPECT_EQ(walk->beaconUUID, *uuid);
    ASSERT_EQ(walk->walk.signals.size(), 3u);
    // The major fills the upper 16 bits and the minor the lower: 1 and 4 give 65540.
    EXPECT_EQ(walk->walk.signals[1].majorMinor, (1u << 16) | 4u);
    EXPECT_DOUBLE_EQ(walk->walk.signals[1].rssi, -80);
    EXPECT_DOUBLE_EQ(walk->walk.signals[2].timestamp, 11);
    ASSERT_EQ(walk->walk.motion.size(), 2u);
    EXPECT_DOUBLE_EQ(walk->walk.motion[0].userAccelerationY, 0.2);
    EXPECT_DOUBLE_EQ(walk->walk.motion[1].trueHeading, 91);
    // The span covers both series: the earliest sample is a motion at 9.95, the latest a reading
    // at 11.
    EXPECT_DOUBLE_EQ(walk->walk.start, 9.95);
    EXPECT_DOUBLE_EQ(walk->walk.end, 11);
}

TEST(WalkPlayback, AWalkthroughWithoutReadingsIsRefusedWithTheReason) {
    OVWalkthrough empty;
    std::string why;
    EXPECT_FALSE(desktop::WalkPlayback::recordedWalk(empty, &why));
    EXPECT_EQ(why, "it has no beacon readings");
}
