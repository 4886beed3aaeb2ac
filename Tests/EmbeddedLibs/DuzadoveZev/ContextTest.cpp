/*
 * Exercises the life of an LKContext: creation, configuration, map lookup, deep copy and reset,
 * plus the rules by which particles share adjustment tables. Most tests start from an
 * lktest::Context fixture, fill its C struct directly and then check what the engine functions
 * leave behind. The map and context copy tests copy first, alter the source and then read the
 * copy, so storage that is still shared shows up as a changed value. Copies and particles declared
 * on the stack are deinitialised by the test that made them. addSmootherState gives the copy and
 * reset tests populated hash tables to work on.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using lktest::item;

namespace {

TEST(Context, NewContext) {
    lktest::Context context;
    const LKContext& c = context.context;
    EXPECT_EQ(c.lastLocation.status, LKLocationStatusInitial);
    // -1 stands for "no pick yet" in both fields; LKContextReset has to return to the same value.
    EXPECT_EQ(c.lastMapPickTime, -1);
    EXPECT_EQ(c.lastMapKey, -1);
    EXPECT_EQ(lktest::count(c.maps), 0u);
    EXPECT_EQ(c.kalmanPairs, nullptr);
    EXPECT_EQ(c.particlePairs, nullptr);
    LKConfig defaults;
    LKDefaultConfig(&defaults);
    // Comparing the whole struct covers a field added later without another line here.
    EXPECT_EQ(std::memcmp(c.config, &defaults, sizeof defaults), 0);
}

TEST(Context, Configurations) {
    LKConfig config;
    LKDefaultConfig(&config);
    EXPECT_EQ(config.smoothingAlgorithm, 3);
    EXPECT_EQ(config.accelerometerDuration, 30);
    EXPECT_EQ(config.particleCount, 1000);
    EXPECT_DOUBLE_EQ(config.particleSystemHeadingNoise, 0.031415926535897934);
    EXPECT_DOUBLE_EQ(config.particleStationaryNoise, 0.5);
    EXPECT_DOUBLE_EQ(config.minDistanceChange, 2.0);
    EXPECT_DOUBLE_EQ(config.maxHeadingBias, M_PI / 2);
    // One expectation covers three switches, so a failure does not tell which of them is off.
    EXPECT_TRUE(config.particleSlamEnabled && config.compassEnabled && config.pedometerEnabled);

    // LKFastConfig edits the struct it is given and returns the same pointer. The struct still
    // holds the defaults at this point, so the zeros below prove an overwrite: smoothingAlgorithm
    // goes from 3 to 0 and minDistanceChange from 2 to 0.
    LKConfig* fast = LKFastConfig(&config);
    EXPECT_EQ(fast, &config);
    EXPECT_EQ(config.locationAlgorithm, 0);
    EXPECT_EQ(config.smoothingAlgorithm, 0);
    EXPECT_EQ(config.runningAverageDuration, 5);
    EXPECT_EQ(config.runningAverageSliceDuration, 3);
    EXPECT_EQ(config.runningAverageSliceSpacing, 1);
    EXPECT_EQ(config.mapFlapInterval, 0);
    EXPECT_EQ(config.maxDistanceChange, 0);
    EXPECT_EQ(config.minDistanceChange, 0);
    EXPECT_FALSE(config.compassEnabled || config.pedometerEnabled || config.filterExclusionZones ||
                 config.showLaunchAccuracyHalo);
}

TEST(Context, MapCopyIsDeep) {
    lktest::Context context;
    context.addMap(4, {{0x00010002, {3, 4}}}, "map-four");
    // Fetched after addMap because maps is a UT_array, whose elements can move when it grows.
    LKMap* source = context.map(0);

    LKMap plain;
    // The destination is uninitialised stack memory, so LKMapCopy must set each pointer, including
    // null for the parts the source lacks, or LKMapDeinit would act on garbage.
    LKMapCopy(&plain, source);
    EXPECT_EQ(plain.north, nullptr);
    EXPECT_EQ(plain.routeGraph, nullptr);
    ASSERT_NE(plain.key, source->key);
    EXPECT_STREQ(plain.key, "map-four");
    // The extents match the map's only beacon, placed at (3, 4).
    EXPECT_EQ(plain.maxX, 3);
    EXPECT_EQ(plain.maxY, 4);
    LKMapDeinit(&plain);

    source->north = static_cast<double*>(malloc(sizeof(double)));
    *source->north = 0.25;
    lktest::addPolygon(source->exclusionAreas, {{0, 0}, {1, 0}, {1, 1}});
    source->routeGraph = static_cast<LKGraph*>(calloc(1, sizeof(LKGraph)));
    LKGraphInit(source->routeGraph);
    for (int i = 0; i < 2; ++i) {
        utarray_extend_back(source->routeGraph->nodes);
        // The new node's segments array must already exist, since the loop pushes into it straight
        // away; the element initialiser run by utarray_extend_back has to provide it.
        LKNode* node = static_cast<LKNode*>(utarray_back(source->routeGraph->nodes));
        node->index = i;
        node->point = {double(i), 0};
        int segment = 0;
        utarray_push_back(node->segments, &segment);
    }
    // Joins node 0 at (0, 0) to node 1 at (1, 0), hence length 1; both nodes list it as segment 0.
    LKSegment segment{0, 0, 1, {0, 0}, {1, 0}, 1};
    utarray_push_back(source->routeGraph->segments, &segment);

    LKMap full;
    LKMapCopy(&full, source);
    *source->north = 9;
    // Setting the count to 0 empties the source polygon without touching its storage. A copy
    // sharing the array would report 0 points instead of 3.
    item<LKPolygon>(source->exclusionAreas, 0).points->i = 0;
    item<LKNode>(source->routeGraph->nodes, 1).point.x = 99;
    EXPECT_EQ(*full.north, 0.25);
    EXPECT_EQ(lktest::count(item<LKPolygon>(full.exclusionAreas, 0).points), 3u);
    ASSERT_NE(full.routeGraph, nullptr);
    EXPECT_EQ(item<LKNode>(full.routeGraph->nodes, 1).point.x, 1);
    EXPECT_EQ(lktest::count(item<LKNode>(full.routeGraph->nodes, 1).segments), 1u);
    EXPECT_EQ(item<LKSegment>(full.routeGraph->segments, 0).length, 1);
    LKMapDeinit(&full);
}

TEST(Context, Lookups) {
    lktest::Context context;
    context.addMap(1, {}, "alpha");
    context.addMap(2, {{5, {1, 1}}, {6, {2, 2}}}, "beta");
    const UT_array* maps = context.context.maps;
    EXPECT_EQ(LKMapsGetMap(maps, -1), nullptr);
    EXPECT_EQ(LKMapsGetMap(maps, 3), nullptr);
    // Lookup goes by key, not position: key 2 sits at index 1.
    EXPECT_EQ(LKMapsGetMap(maps, 2), context.map(1));
    EXPECT_EQ(LKMapsGetMapForKeyString(maps, "beta"), context.map(1));
    // A prefix of a key must not match.
    EXPECT_EQ(LKMapsGetMapForKeyString(maps, "bet"), nullptr);
    EXPECT_EQ(LKMapGetBeacon(context.map(0), 5), nullptr);
    ASSERT_NE(LKMapGetBeacon(context.map(1), 6), nullptr);
    EXPECT_EQ(LKMapGetBeacon(context.map(1), 6)->point.x, 2);
}

// Fills both per-map tables as the smoothers do.
void addSmootherState(LKContext* context) {
    for (int map : {1, 2}) {
        auto* kalman = static_cast<LKMapKalmanPair*>(calloc(1, sizeof(LKMapKalmanPair)));
        LKMapKalmanPairInit(kalman);
        kalman->map = map;
        kalman->time = 50 + map;
        kalman->filter = map == 1 ? LKCreateFilter(3, 4, 0) : nullptr; // map 2's filter was dropped
        // The second argument names the struct field used as the key, not the loop variable, so
        // kalman->map has to be set before the entry is added.
        HASH_ADD_INT(context->kalmanPairs, map, kalman);
    }
    auto* pair = static_cast<LKMapParticlePair*>(calloc(1, sizeof(LKMapParticlePair)));
    LKMapParticlePairInit(pair);
    pair->map = 1;
    utarray_new(pair->particles, &LKParticleIcd);
    utarray_new(pair->spare, &LKParticleIcd);
    for (UT_array* set : {pair->particles, pair->spare}) {
        utarray_extend_back(set);
        LKParticle* particle = static_cast<LKParticle*>(utarray_back(set));
        particle->x = 7;
        // The first group of four is offsetSum, so offsetSum[0] starts at 1, the value the copy
        // test expects to survive.
        LKBeaconAdjustment adjustment{42, {1, 2, 3, 4}, {0.1, 0.1, 0.1, 0.1}};
        utarray_push_back(particle->adjustments, &adjustment);
    }
    double rssi = -70;
    utarray_push_back(pair->rssi, &rssi);
    HASH_ADD_INT(context->particlePairs, map, pair);
}

TEST(Context, CopyIsDeepAndIndependent) {
    lktest::Context source;
    source.addMap(1, {{5, {1, 1}}}, "alpha");
    source.config().mapFlapInterval = 3;
    source.context.lastMapKey = 1;
    source.context.lastMapPickTime = 12;
    addSmootherState(source.get());

    LKContext copy;
    LKContextCopy(&copy, source.get());
    EXPECT_NE(copy.config, source.context.config);
    EXPECT_EQ(copy.config->mapFlapInterval, 3);
    EXPECT_EQ(copy.lastMapKey, 1);
    EXPECT_EQ(copy.lastMapPickTime, 12);
    // The entry without a filter must be copied too, not skipped.
    EXPECT_EQ(HASH_COUNT(copy.kalmanPairs), 2u);

    LKMapKalmanPair* kalman = nullptr;
    // HASH_FIND_INT takes the address of the key, so it needs a variable rather than a literal.
    int key = 1;
    HASH_FIND_INT(copy.kalmanPairs, &key, kalman);
    ASSERT_NE(kalman, nullptr);
    ASSERT_NE(kalman->filter, nullptr);
    double x, y, offset, vx, vy;
    LKGetState(kalman->filter, &x, &y, &offset, &vx, &vy);
    EXPECT_EQ(x, 3);
    // Only 3, 4 and 0 were passed to LKCreateFilter; the velocity of 15 is set by the filter
    // itself.
    EXPECT_EQ(vx, 15);
    key = 2;
    HASH_FIND_INT(copy.kalmanPairs, &key, kalman);
    ASSERT_NE(kalman, nullptr);
    EXPECT_EQ(kalman->filter, nullptr);
    EXPECT_EQ(kalman->time, 52);

    LKMapParticlePair* pair = nullptr;
    key = 1;
    HASH_FIND_INT(copy.particlePairs, &key, pair);
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(lktest::count(pair->particles), 1u);
    // The table pointer is also its first entry, and addSmootherState adds just one particle pair,
    // so no lookup is needed.
    LKMapParticlePair* original = source.context.particlePairs;
    item<LKBeaconAdjustment>(item<LKParticle>(original->particles, 0).adjustments, 0).offsetSum[0] = -5;
    EXPECT_EQ(item<LKBeaconAdjustment>(item<LKParticle>(pair->particles, 0).adjustments, 0).offsetSum[0], 1);
    EXPECT_EQ(item<double>(pair->rssi, 0), -70);

    LKContextDeinit(&copy);
}

TEST(Context, ResetKeepsConfigurationMapsAndLastPoint) {
    lktest::Context context;
    context.addMap(1, {{5, {1, 1}}});
    context.config().maxDistanceChange = 7;
    context.context.lastLocation = {LKLocationStatusFix, {4, 5}, 0, 1, 0.1};
    context.context.lastMapKey = 1;
    context.context.lastMapPickTime = 30;
    addSmootherState(context.get());

    EXPECT_EQ(LKContextReset(context.get()), context.get());
    const LKContext& c = context.context;
    // Only the status falls back; the point and map of the last fix stay, although lastMapKey is
    // cleared to -1.
    EXPECT_EQ(c.lastLocation.status, LKLocationStatusInitial);
    EXPECT_EQ(c.lastLocation.point.x, 4);
    EXPECT_EQ(c.lastLocation.map, 1);
    EXPECT_EQ(c.lastMapKey, -1);
    EXPECT_EQ(c.lastMapPickTime, -1);
    EXPECT_EQ(c.kalmanPairs, nullptr);
    EXPECT_EQ(c.particlePairs, nullptr);
    EXPECT_EQ(c.config->maxDistanceChange, 7);
    EXPECT_EQ(lktest::count(c.maps), 1u);
}

TEST(Context, ParticleCopy2) {
    LKParticle source, destination;
    LKParticleInit(&source);
    LKParticleInit(&destination);
    source.x = 1;
    source.weight = 0.5;
    source.headingBiasVariance = 0.7;
    LKBeaconAdjustment adjustment{9, {0, 0, 0, 0}, {0.1, 0.1, 0.1, 0.1}};
    utarray_push_back(source.adjustments, &adjustment);
    utarray_push_back(destination.adjustments, &adjustment);
    utarray_push_back(destination.adjustments, &adjustment);

    // A null source leaves the destination as it was, with its two adjustments.
    LKParticleCopy2(&destination, nullptr);
    EXPECT_EQ(lktest::count(destination.adjustments), 2u);
    LKParticleCopy2(&destination, &source);
    EXPECT_EQ(destination.x, 1);
    EXPECT_EQ(destination.weight, 0.5);
    EXPECT_EQ(destination.headingBiasVariance, 0.7);
    // The table is replaced, not appended to: two entries become one, not three.
    EXPECT_EQ(lktest::count(destination.adjustments), 1u);
    EXPECT_NE(destination.adjustments, source.adjustments);
    LKParticleDeinit(&source);
    LKParticleDeinit(&destination);
}

// Particles drawn from one particle share its table until one of them
// changes it.
TEST(Context, SharedParticleTables) {
    LKParticle a, b, c, other;
    for (LKParticle* p : {&a, &b, &c, &other}) LKParticleInit(p);
    LKBeaconAdjustment adjustment{9, {0, 0, 0, 0}, {0.1, 0.1, 0.1, 0.1}};
    utarray_push_back(a.adjustments, &adjustment);
    utarray_push_back(other.adjustments, &adjustment);
    utarray_push_back(other.adjustments, &adjustment);
    a.x = 4;
    // Sharing copies the plain fields but lets b and c point at a's table.
    LKParticleShare(&b, &a);
    LKParticleShare(&c, &a);
    EXPECT_EQ(b.x, 4);
    EXPECT_EQ(b.adjustments, a.adjustments);

    // Asking for an own table while others hold it makes a private copy, so the write of 5 below
    // cannot reach a.
    UT_array* own = LKParticleOwnAdjustments(&b);
    EXPECT_NE(own, a.adjustments);
    ASSERT_EQ(lktest::count(own), 1u);
    item<LKBeaconAdjustment>(own, 0).offsetSum[0] = 5;
    EXPECT_EQ(item<LKBeaconAdjustment>(a.adjustments, 0).offsetSum[0], 0);

    // c still shares a's table here. The copy must detach c first; writing in place would give a
    // two entries as well.
    LKParticleCopy2(&c, &other);
    EXPECT_EQ(lktest::count(c.adjustments), 2u);
    EXPECT_EQ(lktest::count(a.adjustments), 1u);

    // The last holder changes its table in place.
    UT_array* last = a.adjustments;
    // b left through its own copy and c through LKParticleCopy2, so a is now the sole holder and
    // no copy is made. Both steps must come before this check.
    EXPECT_EQ(LKParticleOwnAdjustments(&a), last);
    LKParticleDropAdjustments(&c);
    EXPECT_EQ(c.adjustments, nullptr);
    // After a drop the pointer is null, and asking for an own table creates a new one.
    EXPECT_NE(LKParticleOwnAdjustments(&c), nullptr);
    for (LKParticle* p : {&a, &b, &c, &other}) LKParticleDeinit(p);
}

} // namespace
