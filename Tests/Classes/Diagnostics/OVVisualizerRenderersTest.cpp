// The visualiser's drawing over a real engine context: one floor of five
// beacons at 16 units per metre, positioned by the engine from readings
// taken at one spot.

#include "Classes/Diagnostics/OVVisualizerRenderers.h"
#include "Tests/EmbeddedLibs/DuzadoveZev/EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using graphics::ElementType;

constexpr int kKalman = 2;
constexpr int kParticles = 3;
constexpr double kUnits = 16;
constexpr graphics::Color kDistanceColour = graphics::Color::rgba(0, 131 / 255.0, 117 / 255.0, 0.15);

struct Circle {
    graphics::Point centre;
    double radius;
};

// Every circle of a path: a move to its centre, a line out to the start of
// its turn, then the turn.
std::vector<Circle> circlesOf(const graphics::Path& path) {
    std::vector<Circle> circles;
    const auto& elements = path.elements();
    for (std::size_t i = 0; i + 2 < elements.size(); ++i) {
        if (elements[i].type != ElementType::MoveTo || elements[i + 1].type != ElementType::LineTo ||
            elements[i + 2].type != ElementType::CurveTo)
            continue;
        const graphics::Point centre = elements[i].endPoint();
        const graphics::Point start = elements[i + 1].endPoint();
        circles.push_back({centre, std::hypot(start.x - centre.x, start.y - centre.y)});
    }
    return circles;
}

// The straight lines of a path that are not the spoke of a circle.
std::size_t linesOf(const graphics::Path& path) {
    std::size_t lines = 0;
    const auto& elements = path.elements();
    for (std::size_t i = 0; i + 1 < elements.size(); ++i)
        lines += elements[i + 1].type == ElementType::LineTo &&
                 (i + 2 == elements.size() || elements[i + 2].type != ElementType::CurveTo);
    return lines;
}

void expectPoint(graphics::Point actual, graphics::Point expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6) << what;
}

// The floor, and readings every second from where the user stands: the
// nearer the beacon, the stronger. Nearest first: 5, 1, 3, 2, 4.
class EngineFloor : public ::testing::Test {
protected:
    EngineFloor() {
        engine.addMap(1, {{1, {2, 2}}, {2, {18, 2}}, {3, {2, 14}}, {4, {18, 14}}, {5, {10, 8}}}, "floor-1");
        engine.config().particleCount = 200;
        LKRandomSeed(11);
        for (double t = 70.5; t < 101; ++t)
            for (std::uint32_t beacon = 1; beacon <= 5; ++beacon) {
                const LKBeacon* placed = LKMapGetBeacon(map(), beacon);
                signals.signal(t + beacon / 100.0, beacon, LKRSSIForDistance(LKPointDistance(user, placed->point)));
            }
    }

    LKMap* map() { return engine.map(0); }
    LKLocation update(int algorithm, double time = 100) {
        engine.config().smoothingAlgorithm = algorithm;
        return LKLocationFunc(signals.get(), motion.get(), engine.get(), time);
    }
    std::vector<OVPathRendererPtr> draw() { return OVVisualizerRenderers(engine.get(), map(), here); }
    LKMapParticlePair* particlePair() {
        int key = 1;
        LKMapParticlePair* pair = nullptr;
        HASH_FIND_INT(engine.context.particlePairs, &key, pair);
        return pair;
    }
    LKMapKalmanPair* kalmanPair() {
        int key = 1;
        LKMapKalmanPair* pair = nullptr;
        HASH_FIND_INT(engine.context.kalmanPairs, &key, pair);
        return pair;
    }
    static graphics::Point mapPoint(LKPoint point) { return {point.x * kUnits, point.y * kUnits}; }

    const LKPoint user{7, 6};
    lktest::Context engine;
    lktest::Log signals{LKLogKindSignal, 70, 31};
    lktest::Log motion{LKLogKindMotion, 70, 31};
    OVLocation here;
};

// Only the Kalman smoother and the particle filter are drawn, and only from
// their own state: with both tables filled, the other smoothers draw nothing.
TEST_F(EngineFloor, OnlyTheKalmanAndParticleSmoothersDraw) {
    ASSERT_EQ(update(kKalman).status, LKLocationStatusFix);
    ASSERT_EQ(update(kParticles, 101).status, LKLocationStatusFix);
    ASSERT_TRUE(kalmanPair() && particlePair());
    struct Case {
        int algorithm;
        std::size_t renderers;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{kKalman, 2}, Case{kParticles, 5}, Case{4, 0}, Case{-1, 0}}) {
        engine.config().smoothingAlgorithm = c.algorithm;
        EXPECT_EQ(draw().size(), c.renderers) << c.algorithm;
    }
    EXPECT_TRUE(OVVisualizerRenderers(nullptr, map(), here).empty()) << "no context";
    EXPECT_TRUE(OVVisualizerRenderers(&engine.context, nullptr, here).empty()) << "no map";
}

// Before the filter's first update on the map there is nothing to draw;
// after it the particles, the five beacons heard and the distance circles
// of the three strongest, in that order.
TEST_F(EngineFloor, TheParticleFilterDrawsParticlesBeaconsAndThreeDistanceCircles) {
    engine.config().smoothingAlgorithm = kParticles;
    EXPECT_TRUE(draw().empty());
    ASSERT_EQ(update(kParticles).status, LKLocationStatusFix);
    const LKMapParticlePair* pair = particlePair();
    ASSERT_TRUE(pair);
    ASSERT_EQ(lktest::count(pair->beacons), 5u);
    // A particle at (2, 3) m is drawn at (32, 48) map points, one point wide.
    auto& first = lktest::item<LKParticle>(pair->particles, 0);
    first.x = 2;
    first.y = 3;

    const auto renderers = draw();
    ASSERT_EQ(renderers.size(), 5u);
    const auto particles = circlesOf(*renderers[0]->path());
    ASSERT_EQ(particles.size(), 200u);
    expectPoint(particles[0].centre, {32, 48}, "first particle");
    for (const Circle& particle : particles) EXPECT_NEAR(particle.radius, 1, 1e-9);
    EXPECT_EQ(renderers[0]->fillColor(), graphics::Color::red());

    const auto beacons = circlesOf(*renderers[1]->path());
    ASSERT_EQ(beacons.size(), 5u);
    for (unsigned i = 0; i < 5; ++i) {
        expectPoint(beacons[i].centre, mapPoint(lktest::item<LKBeacon>(pair->beacons, i).point), "beacon");
        EXPECT_NEAR(beacons[i].radius, 6, 1e-9);
    }
    EXPECT_EQ(renderers[1]->fillColor(), graphics::Color::green());
    for (unsigned i = 0; i < 2; ++i) EXPECT_FALSE(renderers[i]->animates()) << i;

    // The three strongest, nearest first.
    const std::uint32_t strongest[] = {5, 1, 3};
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& renderer = renderers[2 + i];
        const LKBeacon& beacon = lktest::item<LKBeacon>(pair->beacons, i);
        EXPECT_EQ(beacon.majorMinor, strongest[i]);
        const auto circle = circlesOf(*renderer->path());
        ASSERT_EQ(circle.size(), 1u);
        expectPoint(circle[0].centre, mapPoint(beacon.point), "distance circle");
        EXPECT_NEAR(circle[0].radius, LKDistanceForRSSI(lktest::item<double>(pair->rssi, i)) * kUnits, 1e-9);
        EXPECT_EQ(renderer->fillColor(), kDistanceColour);
        EXPECT_TRUE(renderer->animates());
    }
}

// Fewer beacons heard, fewer circles: two beacons give two dots and two
// circles, and a beacon without a mean signal gets no circle.
TEST_F(EngineFloor, ACircleForEachStrongBeaconWithASignal) {
    ASSERT_EQ(update(kParticles).status, LKLocationStatusFix);
    LKMapParticlePair* pair = particlePair();
    ASSERT_TRUE(pair);
    utarray_resize(pair->beacons, 2);
    utarray_resize(pair->rssi, 2);
    auto renderers = draw();
    ASSERT_EQ(renderers.size(), 4u);
    EXPECT_EQ(circlesOf(*renderers[1]->path()).size(), 2u);
    utarray_resize(pair->rssi, 1);
    renderers = draw();
    ASSERT_EQ(renderers.size(), 3u);
    expectPoint(circlesOf(*renderers[2]->path())[0].centre, mapPoint(lktest::item<LKBeacon>(pair->beacons, 0).point),
                "the strongest beacon's circle");
}

// The route graph lies under everything else, drawn whether or not the
// filter ran on the map: a line per segment and a circle of 3 points per node.
TEST_F(EngineFloor, TheRouteGraphIsDrawnFirst) {
    lktest::Graph graph;
    graph.node(2, 5).node(10, 5).node(18, 5).node(10, 11).segment(0, 1).segment(1, 2).segment(1, 3);
    graph.attachTo(map());
    engine.config().smoothingAlgorithm = kParticles;
    auto renderers = draw();
    ASSERT_EQ(renderers.size(), 1u) << "before the first update: the graph alone";
    const auto& drawn = *renderers[0];
    EXPECT_EQ(linesOf(*drawn.path()), 3u);
    const auto nodes = circlesOf(*drawn.path());
    ASSERT_EQ(nodes.size(), 4u);
    expectPoint(nodes[3].centre, {160, 176}, "fourth node");
    EXPECT_NEAR(nodes[3].radius, 3, 1e-9);
    EXPECT_EQ(drawn.fillColor(), graphics::Color::yellow());
    EXPECT_EQ(drawn.strokeColor(), graphics::Color::yellow());
    EXPECT_EQ(drawn.lineWidth(), 1);
    EXPECT_FALSE(drawn.animates());

    ASSERT_EQ(update(kParticles).status, LKLocationStatusFix);
    renderers = draw();
    ASSERT_EQ(renderers.size(), 6u);
    EXPECT_EQ(renderers[0]->strokeColor(), graphics::Color::yellow());
    EXPECT_EQ(renderers[1]->fillColor(), graphics::Color::red());
}

// The ellipse is centred on the reported (smoothed) location and the green
// dot on the last raw locator fix.
TEST_F(EngineFloor, TheKalmanEllipseSitsOnTheLocationAndTheDotOnTheFix) {
    engine.config().smoothingAlgorithm = kKalman;
    EXPECT_TRUE(draw().empty()) << "no filter on the map yet";
    const LKLocation result = update(kKalman);
    ASSERT_EQ(result.status, LKLocationStatusFix);
    const auto location =
        OVLocation::locationWithLKLocation(result, OVEditorKey::keyWithIdentifier("venue-1"), engine.get(), true);
    ASSERT_TRUE(location && location->context());
    const LKMapKalmanPair* pair = kalmanPair();
    ASSERT_TRUE(pair);

    const auto renderers = OVVisualizerRenderers(location->context(), map(), *location);
    ASSERT_EQ(renderers.size(), 2u);
    const auto& ellipse = *renderers[0];
    expectPoint(ellipse.path()->pathBoundingBox().center(), location->point(), "ellipse centre");
    EXPECT_EQ(ellipse.fillColor(), graphics::Color::red());
    EXPECT_FALSE(ellipse.animates());
    const auto& fix = *renderers[1];
    const graphics::Rect dot = fix.path()->pathBoundingBox();
    expectPoint(dot.center(), mapPoint(pair->location.point), "locator fix");
    EXPECT_NEAR(dot.width(), 20, 1e-6);
    EXPECT_NEAR(dot.height(), 20, 1e-6);
    EXPECT_EQ(fix.fillColor(), graphics::Color::green());
    EXPECT_FALSE(fix.animates());
}

// The ellipse's axes are the engine's axis values in map points, the first
// along the engine's angle, which turns from +x toward +y as map points do.
TEST_F(EngineFloor, TheKalmanEllipseLiesAlongTheCovariance) {
    ASSERT_EQ(update(kKalman).status, LKLocationStatusFix);
    LKMapKalmanPair* pair = kalmanPair();
    ASSERT_TRUE(pair);
    pair->ellipseMajor = 4;
    pair->ellipseMinor = 1;
    pair->ellipseAngle = std::numbers::pi / 6;
    here.setPoint({100, 80});
    const auto renderers = draw();
    ASSERT_EQ(renderers.size(), 2u);
    // The ellipse's quarter curves end on its axes; the farthest end is a tip
    // of the first axis.
    graphics::Point tip = here.point();
    for (const auto& element : renderers[0]->path()->elements()) {
        if (element.pointCount() == 0) continue;
        const graphics::Point end = element.endPoint();
        if (std::hypot(end.x - 100, end.y - 80) > std::hypot(tip.x - 100, tip.y - 80)) tip = end;
    }
    EXPECT_NEAR(std::hypot(tip.x - 100, tip.y - 80), 4 * kUnits / 2, 1e-6);
    const double direction = std::atan2(tip.y - 80, tip.x - 100);
    EXPECT_NEAR(std::sin(direction - std::numbers::pi / 6), 0, 1e-6)
        << "the first axis points at " << direction << " rad";
}

} // namespace
