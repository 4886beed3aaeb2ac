/*
 * Runs the location filters one at a time, handing each a hand-built location and a context and
 * comparing what comes back. The signal and motion logs are null except for the launch halo, which
 * gets a signal log of a chosen duration. The context carries both the settings and the remembered
 * state, so the tests set its last location, last map key or polygons before the call. The NaN
 * filter also writes to the context, and its test checks that side effect.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using lktest::Log;

namespace {

// The braces fill LKLocation by position: status, point, accuracy, map, heading bias. Reordering
// the struct's fields would change what these values mean.
LKLocation fixAt(double x, double y, int map = 1) { return LKLocation{LKLocationStatusFix, {x, y}, 0, map, 0}; }

TEST(LocationFilters, LimitMovement) {
    lktest::Context context;
    context.config().minDistanceChange = 2;
    context.config().maxDistanceChange = 10;
    struct Case {
        LKLocation last, next;
        double x;
        const char* what;
    } cases[] = {
        {fixAt(0, 0), fixAt(1.9, 0), 0, "short step keeps the last point"},
        {fixAt(0, 0), fixAt(5, 0), 5, "kept"},
        {fixAt(0, 0), fixAt(25, 0), 10, "long step shortened toward the new point"},
        {fixAt(0, 0), fixAt(25, 0, 2), 25, "another map is never limited"},
        {LKLocation{LKLocationStatusInitial, {0, 0}, 0, 1, 0}, fixAt(25, 0), 25, "no last fix"},
    };
    for (const Case& c : cases) {
        // The step is measured from this remembered location, so each case sets it anew. With
        // limits of 2 and 10, a step of 1.9 stays at 0, a step of 5 passes and a step of 25 is cut
        // to 10.
        context.context.lastLocation = c.last;
        LKLocation r = LKLimitMovementFilter(nullptr, nullptr, context.get(), c.next);
        EXPECT_DOUBLE_EQ(r.point.x, c.x) << c.what;
        EXPECT_EQ(r.point.y, 0) << c.what;
    }
    // The quick configuration has both limits at 0: every fix collapses onto the last one.
    LKFastConfig(context.context.config);
    context.context.lastLocation = fixAt(3, 3);
    LKLocation r = LKLimitMovementFilter(nullptr, nullptr, context.get(), fixAt(40, -2));
    EXPECT_EQ(r.point.x, 3);
    EXPECT_EQ(r.point.y, 3);
}

TEST(LocationFilters, LimitHeadingBias) {
    lktest::Context context;
    // The bias is clamped to a quarter turn either way, so 2.0 becomes about 1.571. NaN must come
    // out as the upper limit instead of passing through. The location has no fix, so the clamp
    // does not depend on one.
    struct Case {
        double in, out;
    } cases[] = {{2.0, M_PI / 2}, {-2.0, -M_PI / 2}, {NAN, M_PI / 2}, {0.3, 0.3}};
    for (const Case& c : cases) {
        LKLocation location{LKLocationStatusLowSignal, {0, 0}, 0, 0, c.in};
        EXPECT_DOUBLE_EQ(LKLimitHeadingBiasFilter(nullptr, nullptr, context.get(), location).headingBias, c.out)
            << c.in;
    }
}

TEST(LocationFilters, NonFiniteFixResetsTheContext) {
    lktest::Context context;
    context.context.lastMapKey = 3;
    context.context.lastMapPickTime = 9;
    // Only x is infinite, yet the whole location is replaced: y goes from 1 to 0 and the map from
    // 3 to 0.
    LKLocation notFinite = LKNaNFilter(nullptr, nullptr, context.get(), fixAt(INFINITY, 1, 3));
    EXPECT_EQ(notFinite.status, LKLocationStatusLowSignal);
    EXPECT_EQ(notFinite.map, 0);
    EXPECT_EQ(notFinite.point.y, 0);
    EXPECT_EQ(context.context.lastMapKey, -1);

    context.context.lastMapKey = 3;
    // Without a fix the location passes through unchanged, NaN included, and the remembered map
    // key stays.
    LKLocation lowSignal{LKLocationStatusLowSignal, {NAN, 0}, 0, 3, 0};
    EXPECT_TRUE(std::isnan(LKNaNFilter(nullptr, nullptr, context.get(), lowSignal).point.x));
    EXPECT_EQ(context.context.lastMapKey, 3);
}

TEST(LocationFilters, ExclusionAndOutdoorAreas) {
    lktest::Context context;
    context.addMap(1, {});
    lktest::addPolygon(context.map(0)->exclusionAreas, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    lktest::addPolygon(context.map(0)->outdoorAreas, {{10, 10}, {20, 10}, {20, 20}, {10, 20}});

    // Point (1, 2) lies 1 from the left edge of the exclusion square, 2 from its top and bottom
    // and 3 from its right edge, so only x changes, to 0.
    struct Case {
        bool enabled;
        LKLocation in;
        int status;
        double x, y;
        const char* what;
    } cases[] = {
        {true, fixAt(1, 2), LKLocationStatusFix, 0, 2, "moved to the nearest boundary point"},
        {true, fixAt(5, 2), LKLocationStatusFix, 5, 2, "outside every area"},
        {true, fixAt(15, 12), LKLocationStatusOutdoorArea, 15, 12, "outdoor: status 3, point kept"},
        {true, fixAt(1, 2, 7), LKLocationStatusFix, 1, 2, "unknown map"},
        {false, fixAt(1, 2), LKLocationStatusFix, 1, 2, "filter off"},
        {true, LKLocation{LKLocationStatusLowSignal, {1, 2}, 0, 1, 0}, LKLocationStatusLowSignal, 1, 2, "no fix"},
    };
    for (const Case& c : cases) {
        context.config().filterExclusionZones = c.enabled;
        LKLocation r = LKExclusionZoneFilter(nullptr, nullptr, context.get(), c.in);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.point.x, c.x) << c.what;
        EXPECT_EQ(r.point.y, c.y) << c.what;
    }
}

TEST(LocationFilters, LaunchHalo) {
    lktest::Context context;
    struct Case {
        bool enabled;
        double duration;
        int status;
        double accuracy;
    } cases[] = {
        {true, 4.9, LKLocationStatusFix, 15},
        {true, 5, LKLocationStatusFix, 0},
        {false, 1, LKLocationStatusFix, 0},
        {true, 1, LKLocationStatusLowSignal, 0},
    };
    for (const Case& c : cases) {
        context.config().showLaunchAccuracyHalo = c.enabled;
        // The log holds no readings, so its length alone decides. At 4.9 s the accuracy becomes
        // 15; at exactly 5 s the halo is already gone.
        Log signals(LKLogKindSignal, 0, c.duration);
        LKLocation in = fixAt(1, 1);
        in.status = c.status;
        EXPECT_EQ(LKLaunchHaloFilter(signals.get(), nullptr, context.get(), in).accuracy, c.accuracy) << c.duration;
    }
}

} // namespace
