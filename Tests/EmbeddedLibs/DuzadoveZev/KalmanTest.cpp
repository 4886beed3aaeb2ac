// The Kalman position filter behind its flat functions, the Kalman smoother,
// and the particle filter's heading-bias and beacon-offset steps.
#include "EngineFixtures.h"

#include "EmbeddedLibs/DuzadoveZev/LKKalmanModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using lktest::Log;

namespace {

using M3 = Eigen::Matrix3d;

// Fills the matrix row by row in the state's order x, y, heading offset. b is written to both
// sides of the diagonal to keep the matrix symmetric, and the offset is never correlated with the
// position.
M3 noise(double a, double b, double c, double offset = 0) {
    M3 q;
    q << a, b, 0, b, c, 0, 0, 0, offset;
    return q;
}

// Owns a filter handle and destroys it at the end of the scope. ukf() reaches the filter inside,
// so that tests can read or replace the state and covariance that the flat functions hide; the
// handle must not be null for that.
struct Filter {
    explicit Filter(LKFilter* f) : handle(f) {}
    ~Filter() { LKDestroyFilter(handle); }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;
    _Filter& ukf() { return handle->filter; }
    LKFilter* handle;
};

// Same direction of an undirected axis.
double axisDifference(double a, double b) { return std::remainder(a - b, M_PI); }

TEST(KalmanModels, PositionModelReducesTheOffsetAndWalksAlongTheHeading) {
    // The offset is brought to within pi/8 of zero by taking off the nearest multiple of pi/4: 1.2
    // is about 1.53 such steps, so two are taken and about -0.37 is left, while 0.3 is already in
    // range. The move is v * sin(theta + offset) in x and -v * cos(theta + offset) in y.
    struct Case {
        double offset, v, theta;
        double x, y, reduced;
    } cases[] = {
        {0.5, 0, 0, 1, 2, 0.5 - M_PI / 4},
        {-0.5, 0, 0, 1, 2, -0.5 + M_PI / 4},
        {0.3, 0, 0, 1, 2, 0.3},
        {1.2, 0, 0, 1, 2, 1.2 - M_PI / 2},
        {0, 2, 0, 1, 0, 0},                  // heading 0: towards decreasing y
        {0, 2, M_PI / 2, 3, 2, 0},           // pi/2: towards increasing x
        {0.3, 2, M_PI / 2 - 0.3, 3, 2, 0.3}, // the offset corrects the heading
    };
    DuzadoveZev::SystemModel model;
    for (const Case& c : cases) {
        DuzadoveZev::State state(1, 2, c.offset);
        DuzadoveZev::State next = model.f(state, DuzadoveZev::Control(c.v, c.theta));
        EXPECT_NEAR(next.x(), c.x, 1e-12) << c.offset << " " << c.theta;
        EXPECT_NEAR(next.y(), c.y, 1e-12) << c.offset << " " << c.theta;
        EXPECT_NEAR(next.thetaOffset(), c.reduced, 1e-12) << c.offset << " " << c.theta;
    }
    // A measurement is the position alone; the offset 3 is dropped.
    EXPECT_EQ(DuzadoveZev::MeasurementModel().h(DuzadoveZev::State(1, 2, 3)), DuzadoveZev::Measurement(1, 2));
}

TEST(KalmanModels, HeadingBiasModelWrapsIntoHalfTurns) {
    // 3.5 lies past pi and becomes about -2.78, the same direction. pi itself is in range and must
    // not flip to -pi.
    struct Case {
        double in, out;
    } cases[] = {{3.5, 3.5 - 2 * M_PI}, {-4, -4 + 2 * M_PI}, {M_PI, M_PI}, {0.2, 0.2}};
    HeadingBias::SystemModel model;
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(model.f(HeadingBias::State::Constant(c.in), HeadingBias::Control())[0], c.out) << c.in;
}

TEST(KalmanFilter, CreateCopyUpdateAndFirstPrediction) {
    Filter filter(LKCreateFilter(0, 0, 0));
    // This is the starting uncertainty the numbers below rest on: variance 15 for x and for y, and
    // pi/8 for the offset.
    EXPECT_EQ(filter.ukf().getCovariance(), M3(Eigen::Vector3d(15, 15, M_PI / 8).asDiagonal()));
    EXPECT_EQ(LKCopyFilter(nullptr), nullptr);

    // A linear correction: halfway to a fix as uncertain as the filter.
    ASSERT_TRUE(LKUpdate(filter.handle, 4, -2, 15));
    double x, y, offset, vx, vy;
    LKGetState(filter.handle, &x, &y, &offset, &vx, &vy);
    // The gain is 15 / (15 + 15) = 0.5, so the estimate goes half of the way from (0, 0) to (4,
    // -2).
    EXPECT_NEAR(x, 2, 1e-12);
    EXPECT_NEAR(y, -1, 1e-12);
    EXPECT_NEAR(offset, 0, 1e-12);
    // vx and vy are variances, not speeds. The correction leaves (1 - 0.5) * 15 = 7.5 of them.
    EXPECT_NEAR(vx, 7.5, 1e-12);
    EXPECT_NEAR(vy, 7.5, 1e-12);

    Filter copy(LKCopyFilter(filter.handle));
    EXPECT_EQ(copy.ukf().getState(), filter.ukf().getState());
    EXPECT_EQ(copy.ukf().getCovariance(), filter.ukf().getCovariance());

    // Without a pedometer nothing moves; the offset's sigma points +-sqrt(3 pi / 8)
    // are reduced by pi/4, which shrinks its variance to about 0.03.
    Filter fresh(LKCreateFilter(3, 4, 0));
    const double* state = LKPredict(fresh.handle, true, false, 1.0, 1.0, 2.0, 0.1);
    // Null reports a step that could not run, so it has to be ruled out before the state is read.
    ASSERT_NE(state, nullptr);
    EXPECT_NEAR(state[0], 3, 1e-12);
    EXPECT_NEAR(state[1], 4, 1e-12);
    // sqrt(3 pi / 8) is about 1.085 and nearest to one step of pi/4, which leaves about 0.3. The
    // two outer points weigh 1/6 each and the middle one stays at 0, so the variance is 2/6 * 0.09
    // = 0.03. The position only gains the process noise, 15 + 2 = 17.
    double reduced = std::sqrt(3 * M_PI / 8) - M_PI / 4;
    EXPECT_TRUE(fresh.ukf().getCovariance().isApprox(
        M3(Eigen::Vector3d(17, 17, 2.0 / 6 * reduced * reduced).asDiagonal()), 1e-12));
    EXPECT_NEAR(fresh.ukf().getCovariance()(2, 2), 0.0300, 1e-4);
    EXPECT_EQ(copy.ukf().getState(), filter.ukf().getState()) << "a copy is independent";
}

TEST(KalmanFilter, PredictionNoiseAndMoveByAvailableReadings) {
    // m is the noise passed for moving or not knowing, s the much smaller one for standing still.
    const double m = 2, s = 0.1, nan = std::nan("");
    // With both readings the heading picks one of the sectors, which are pi/8 wide and centred on
    // multiples of pi/8. Opposite headings share a sector, so 5 pi/4 counts as sector 2 like pi/4.
    // A heading exactly on the border, such as pi/16, belongs to none and gets the identity
    // matrix. The move is the distance less 0.2 and never below 0: 1.5 gives 1.3, and 0.1 gives 0.
    struct Case {
        const char* what;
        bool compass, pedometer;
        double heading, distance;
        M3 q;
        double move; // along the heading
    } cases[] = {
        {"no pedometer", true, false, 0.1, 1, noise(m, 0, m), 0},
        {"pedometer without compass, walking", false, true, 0.1, 1, noise(m, 0, m), 0},
        {"pedometer without compass, still", false, true, 0.1, 0, noise(s, 0, s), 0},
        {"both, still", true, true, 0.1, 0, noise(s, 0, s), 0},
        {"sector 0", true, true, 0.1, 1, noise(0.1, 0, 1.0), 0.8},
        {"sector 0 below a full turn", true, true, 6.2, 1, noise(0.1, 0, 1.0), 0.8},
        {"sector 5", true, true, 5 * M_PI / 8, 1.5, noise(0.9, -0.32, 0.2), 1.3},
        {"sector 6", true, true, 3 * M_PI / 4, 1, noise(0.6, -0.53, 0.6), 0.8},
        {"sector 2, opposite side", true, true, M_PI + M_PI / 4, 1, noise(0.6, 0.53, 0.6), 0.8},
        {"on a sector boundary", true, true, M_PI / 16, 1, M3::Identity(), 0.8},
        {"a short step does not go backwards", true, true, M_PI / 2, 0.1, noise(1.0, 0, 0.1), 0},
        {"negative heading", true, true, -0.1, 1, noise(0.1, 0, 1.0), 0.8},
        {"heading beyond a full turn", true, true, 2 * M_PI + 3 * M_PI / 4, 1, noise(0.6, -0.53, 0.6), 0.8},
        {"heading not a number: no compass", true, true, nan, 1, noise(m, 0, m), 0},
    };
    // A nearly certain offset keeps the position's spread out of the move.
    const M3 start = Eigen::Vector3d(1, 1, 1e-12).asDiagonal();
    for (const Case& c : cases) {
        // Each case starts from a new filter at (10, 20), so neither moves nor noise add up from
        // one case to the next.
        Filter filter(LKCreateFilter(10, 20, 0));
        filter.ukf().setCovariance(start);
        ASSERT_NE(LKPredict(filter.handle, c.compass, c.pedometer, c.heading, c.distance, m, s), nullptr) << c.what;
        // Taking the starting covariance off leaves just the noise added by this one prediction.
        EXPECT_TRUE((filter.ukf().getCovariance() - start).isApprox(c.q, 1e-9)) << c.what << "\n"
                                                                                << filter.ukf().getCovariance() - start;
        const DuzadoveZev::State& x = filter.ukf().getState();
        // A heading of NaN would spoil the expected values. The move is 0 in that case, so any
        // finite heading gives the same result.
        double heading = std::isfinite(c.heading) ? c.heading : 0;
        EXPECT_NEAR(x.x(), 10 + c.move * std::sin(heading), 1e-9) << c.what;
        EXPECT_NEAR(x.y(), 20 - c.move * std::cos(heading), 1e-9) << c.what;
        EXPECT_NEAR(x.thetaOffset(), 0, 1e-12) << c.what;
    }
}

TEST(KalmanFilter, CovarianceEllipse) {
    // The axes are standard deviations, the square roots of the variances along them: 4 and 1 give
    // 2 and 1. The last case turns variances 9 and 4 by pi/6, so xx is 9 * 0.75 + 4 * 0.25 = 7.75,
    // yy is 5.25 and xy is (9 - 4) * sin * cos = 5 * sqrt(3) / 4. The offset's variance plays no
    // part.
    struct Case {
        M3 p;
        double major, minor, angle;
    } cases[] = {
        {noise(4, 0, 1, 1), 2, 1, 0},
        {noise(1, 0, 4, 1), 2, 1, M_PI / 2},
        {noise(9 * 0.75 + 4 * 0.25, 5 * std::sqrt(3) / 4, 9 * 0.25 + 4 * 0.75, 1), 3, 2, M_PI / 6},
    };
    for (const Case& c : cases) {
        Filter filter(LKCreateFilter(0, 0, 0));
        filter.ukf().setCovariance(c.p);
        double major, minor, angle;
        LKGetCovarianceEllipse(filter.handle, &major, &minor, &angle);
        EXPECT_NEAR(major, c.major, 1e-12) << c.p;
        EXPECT_NEAR(minor, c.minor, 1e-12) << c.p;
        // An ellipse turned by pi is the same ellipse, so an angle off by half a turn is accepted.
        EXPECT_NEAR(axisDifference(angle, c.angle), 0, 1e-12) << angle;
    }
}

// A covariance that loses its Cholesky factor, or a step that would end in
// numbers that are not finite, leaves the filter untouched and says so.
TEST(KalmanFilter, BrokenStepsLeaveTheFilterUntouched) {
    const double nan = std::nan("");
    Filter filter(LKCreateFilter(1, 2, 0));
    // Copies, not references: they must keep the values from before the steps below.
    const DuzadoveZev::State x = filter.ukf().getState();
    const M3 p = filter.ukf().getCovariance();
    EXPECT_FALSE(LKUpdate(filter.handle, 5, 5, nan));
    EXPECT_FALSE(LKUpdate(filter.handle, nan, 5, 15));
    // Each prediction here is given one bad number that it really uses: the moving noise is NaN
    // while walking without a compass, and the distance is infinite with both readings present.
    EXPECT_EQ(LKPredict(filter.handle, false, true, 0.1, 1, nan, 0.1), nullptr);
    EXPECT_EQ(LKPredict(filter.handle, true, true, 0.1, INFINITY, 2, 0.1), nullptr);
    // Compared exactly, since a refused step may not change even the last bit.
    EXPECT_EQ(filter.ukf().getState(), x);
    EXPECT_EQ(filter.ukf().getCovariance(), p);

    // Too small a measurement variance overshoots into a covariance with no
    // Cholesky factor; the next step cannot run.
    ASSERT_TRUE(LKUpdate(filter.handle, 5, 5, -10));
    const DuzadoveZev::State after = filter.ukf().getState();
    const M3 broken = filter.ukf().getCovariance();
    // The gain is 15 / (15 - 10) = 3, so the variance becomes (1 - 3) * 15 = -30. The update
    // itself still reports success, because all its numbers are finite.
    EXPECT_LT(broken(0, 0), 0);
    // The sigma points need the Cholesky factor of the covariance, so even a prediction without
    // any reading fails now.
    EXPECT_EQ(LKPredict(filter.handle, false, false, 0, 0, 2, 0.1), nullptr);
    EXPECT_FALSE(LKUpdate(filter.handle, 5, 5, 15));
    EXPECT_EQ(filter.ukf().getState(), after);
    EXPECT_EQ(filter.ukf().getCovariance(), broken);
}

TEST(KalmanHeadingBias, OnePredictionAndOneCorrection) {
    const double nan = std::nan("");
    // b and p are the old bias and its variance, z and r the measurement and its variance, q the
    // noise added before the correction. In the second case p + q = 1, the gain is 1 / (1 + 1) =
    // 0.5, and the bias moves half of the -0.3 to z, from 0.1 to -0.05. From 3.0 to -3.1 the short
    // way is 2 pi - 6.1, about 0.18, not -6.1. Starting over takes z and r as the new bias and
    // variance, with z wrapped into range. A measurement that is NaN leaves b and p as they were,
    // without adding q.
    struct Case {
        const char* what;
        double b, p, z, r, q, bias, variance, tolerance;
    } cases[] = {
        {"scalar Kalman filter", 0, 1, 0.5, 1, 0, 0.25, 0.5, 1e-12},
        {"with process noise", 0.1, 0.5, -0.2, 1, 0.5, -0.05, 0.5, 1e-12},
        {"measurement noise very large", 0.3, 0.2, 1.0, 1e9, 0, 0.3, 0.2, 1e-6},
        {"measurement noise very small", 0.3, 0.2, 1.0, 1e-9, 0, 1.0, 0, 1e-6},
        {"innovation the short way round", 3.0, 0.01, -3.1, 0.01, 0, 3.0 + (2 * M_PI - 6.1) / 2, 0.005, 1e-12},
        {"result wrapped into a half turn", 3.1, 0.01, -3.0, 0.01, 0, 3.1 + (2 * M_PI - 6.1) / 2 - 2 * M_PI, 0.005,
         1e-12},
        {"sigma points beyond pi keep the mean", 3.0, 0.25, 3.0, 1, 0, 3.0, 0.2, 1e-12},
        {"no variance: start over from the measurement", 0.4, 0, 0.6, 0.3, 0.01, 0.6, 0.3, 0},
        {"variance not a number: start over", 0.4, nan, 7.0, 0.3, 0.01, 7.0 - 2 * M_PI, 0.3, 1e-12},
        {"negative predicted variance: start over", 0.4, 0.1, 0.6, 0.3, -0.2, 0.6, 0.3, 0},
        {"measurement not a number: keep", 0.4, 0.1, nan, 0.3, 0.01, 0.4, 0.1, 0},
    };
    for (const Case& c : cases) {
        // Values no case expects, so an output that is not written makes the test fail.
        double bias = -99, variance = -99;
        LKKalmanHeadingBias(&bias, &variance, c.b, c.p, c.z, c.r, c.q);
        EXPECT_NEAR(bias, c.bias, c.tolerance) << c.what;
        EXPECT_NEAR(variance, c.variance, c.tolerance) << c.what;
    }
}

TEST(KalmanSlam, CappedWeightAndClampedCorrection) {
    // The weight grows by the information but stops at 1: 0.1 + 0.4 = 0.5, while 0.5 + 1 gives 1.
    // The sum is held between -10 and 10, which the differences of 30 and -30 run into. In the
    // last case a difference of 0 at full weight halves the sum from 3 to 1.5, so an old
    // correction fades when nothing confirms it.
    struct Case {
        double sum, weight, difference, information, newSum, newWeight;
    } cases[] = {
        {0, 0.1, 5, 0.4, 2, 0.5},
        {0, 0.5, 30, 1, 10, 1},
        {-9, 1, -30, 0.5, -10, 1},
        {3, 1, 0, 1, 1.5, 1},
    };
    for (const Case& c : cases) {
        // Both values are read and overwritten by the call, so it works on copies of the table's
        // entries.
        double sum = c.sum, weight = c.weight;
        LKKalmanSlam(&sum, &weight, c.difference, c.information);
        EXPECT_DOUBLE_EQ(sum, c.newSum) << c.difference;
        EXPECT_DOUBLE_EQ(weight, c.newWeight) << c.difference;
    }
}

// Serves as the map's integerKey, as the map stamped on its beacons and as the key of its entry
// among the context's Kalman pairs.
constexpr int kMap = 7;

// The user walks east at 1 m/s along y = 5, starting at x = 2 at time 0, past
// a beacon every metre. Each half second the nearest beacon is heard; every
// quarter second the device reports walking, compass east.
double walkedX(double t) { return 2 + t; }

// Signals fall on 0.25, 0.75 and so on, motion on odd multiples of 0.125. These steps are exact in
// binary, so the times do not drift, and no reading falls on a whole second, where it could belong
// to either of two slices.
void fillWalk(Log& signals, Log& motion, double until) {
    for (double t = 0.25; t < until; t += 0.5)
        signals.signal(t, static_cast<uint32_t>(std::lround(walkedX(t)) + 1), -70);
    for (double t = 0.125; t < until; t += 0.25) motion.motion(t, 0.2, 90);
}

void addCorridor(lktest::Context& context) {
    // The map starts without beacons and they are pushed directly, so the extent that addMap would
    // have derived from them is set by hand below.
    context.addMap(kMap, {});
    LKMap* map = context.map(0);
    // The beacon at x = k has the number k + 1, which is why fillWalk adds 1. The walk ends near x
    // = 62 after 60 seconds, so the corridor reaches well past it.
    for (int k = 0; k <= 70; ++k) {
        LKBeacon beacon{static_cast<uint32_t>(k + 1), {double(k), 5}, kMap};
        utarray_push_back(map->beacons, &beacon);
    }
    map->maxX = 70;
    map->maxY = 5;
    // north is a pointer in the map, so the value needs heap memory of its own. With 0 there, a
    // compass reading of 90 points towards growing x, the way the user walks.
    map->north = static_cast<double*>(std::malloc(sizeof(double)));
    *map->north = 0;
}

// Every test gets a new fixture and so its own full walk of 60 seconds, which it may change.
// call() takes the signal log as an argument so that a test can swap in a shorter one while the
// motion log stays the same.
struct KalmanSmootherFixture : testing::Test {
    KalmanSmootherFixture() { fillWalk(signals, motion, 60); }
    LKLocation call(lktest::Context& context, double now, Log& log) {
        return LKKalmanSmoother(context.map(0), log.get(), motion.get(), context.get(), now);
    }
    // Finds the entry the smoother keeps for the map between calls, or null before there is one.
    // The macro needs the address of the key, hence the local variable.
    static LKMapKalmanPair* pair(LKContext* context) {
        LKMapKalmanPair* found = nullptr;
        int key = kMap;
        HASH_FIND_INT(context->kalmanPairs, &key, found);
        return found;
    }
    Log signals{LKLogKindSignal, 0, 60}, motion{LKLogKindMotion, 0, 60};
};

// No tolerance here: runs over the same input have to agree to the last bit, which any hidden
// state or dependence on addresses would break.
void expectSame(const LKLocation& a, const LKLocation& b, double now) {
    EXPECT_EQ(a.status, b.status) << now;
    EXPECT_EQ(a.point.x, b.point.x) << now;
    EXPECT_EQ(a.point.y, b.point.y) << now;
    EXPECT_EQ(a.headingBias, b.headingBias) << now;
}

TEST_F(KalmanSmootherFixture, FollowsAStraightWalkAndRepeatsExactly) {
    // twin gets the same calls as context in the same order and shows that the result depends on
    // nothing outside the context.
    lktest::Context context, twin;
    addCorridor(context);
    addCorridor(twin);
    // Filled later from the first context, in the middle of the walk. It has no owner, so the test
    // releases it by hand at the end.
    LKContext copy{};
    for (double now = 5; now <= 40; now += 1) {
        LKLocation result = call(context, now, signals);
        ASSERT_EQ(result.status, LKLocationStatusFix) << now;
        EXPECT_EQ(result.map, kMap);
        EXPECT_EQ(result.accuracy, 0);
        // Before 10 seconds only the status is checked, which gives the filter some calls to
        // settle.
        if (now >= 10) {
            EXPECT_NEAR(result.point.x, walkedX(now), 1.0) << now;
            EXPECT_NEAR(result.point.y, 5, 0.25) << now;
            EXPECT_NEAR(result.headingBias, 0, 0.1) << now;
        }
        LKMapKalmanPair* entry = pair(context.get());
        EXPECT_EQ(entry->time, now);
        EXPECT_EQ(entry->location.status, LKLocationStatusFix);
        // The last slice holds two signals of equal strength, so its fix is halfway between their
        // beacons. At now = 5 they come at 4.25 and 4.75 from the beacons at x = 6 and 7, giving
        // 6.5 = 2 + 4.5.
        EXPECT_DOUBLE_EQ(entry->location.point.x, walkedX(now - 0.5)) << "the raw fix of the last slice";
        EXPECT_GT(entry->ellipseMajor, 0);
        EXPECT_GE(entry->ellipseMajor, entry->ellipseMinor);

        expectSame(call(twin, now, signals), result, now);
        // Copied after the call at 20, so from 21 on both contexts see the same later calls. Equal
        // results then mean that the copy carries everything the smoother remembers.
        if (now == 20) LKContextCopy(&copy, context.get());
        if (now > 20) {
            LKLocation fromCopy = LKKalmanSmoother(context.map(0), signals.get(), motion.get(), &copy, now);
            expectSame(fromCopy, result, now);
        }
    }
    LKContextDeinit(&copy);
}

TEST_F(KalmanSmootherFixture, FirstCallReplaysWholeSlicesOfTheRecentPast) {
    // Slices are one second long and counted from the later of the log's start and now -
    // kalmanMaxDuration. From 25.2 five of them fit before 30.5, so the entry's time ends at 30.2
    // and the last 0.3 seconds wait for a later call. From 29.9 none fits and the time stays at
    // the start.
    struct Case {
        double logStart, now;
        int status;
        double time;
    } cases[] = {
        {0, 30.5, LKLocationStatusFix, 30.5},          // 15 slices from now - kalmanMaxDuration
        {25.2, 30.5, LKLocationStatusFix, 30.2},       // 5 slices from the log's start
        {29.9, 30.5, LKLocationStatusLowSignal, 29.9}, // no slice
    };
    for (const Case& c : cases) {
        // A new context has no entry for the map yet, which is what makes this a first call.
        lktest::Context context;
        addCorridor(context);
        signals.log.start = c.logStart;
        EXPECT_EQ(call(context, c.now, signals).status, c.status) << c.logStart;
        EXPECT_NEAR(pair(context.get())->time, c.time, 1e-12) << c.logStart;
    }
}

TEST_F(KalmanSmootherFixture, SlicesTooShortToCountDefineNone) {
    // (They once made the smoother loop for ever.)
    for (double slice : {0.0, 1e-9, 0.0009}) {
        lktest::Context context;
        addCorridor(context);
        context.config().kalmanSliceDuration = slice;
        // The status is NoInput rather than LowSignal, so a slice length that cannot be used is
        // told apart from a lack of signals.
        EXPECT_EQ(call(context, 30, signals).status, LKLocationStatusNoInput) << slice;
    }
}

TEST_F(KalmanSmootherFixture, LaterCalls) {
    // The same walk with the signals ending early. fillWalk also wants a motion log; that one is
    // thrown away, since call() passes the fixture's own.
    Log untilThirty(LKLogKindSignal, 0, 60), untilThirtyOne(LKLogKindSignal, 0, 60), unusedMotion(LKLogKindMotion);
    fillWalk(untilThirty, unusedMotion, 30);
    fillWalk(untilThirtyOne, unusedMotion, 31);
    // What the second call may do to the filter: leave the very same object unchanged, move it on
    // with or without a fix in the last slice, or remove it. Inside this test the name hides the
    // Filter struct above.
    enum Filter { Kept, Moved, Predicted, Dropped };
    // Time moves by whole slices from 30. At 28.5 that is -1.5 rounded down to -2, hence 28. At 33
    // three slices are run, and the filter is carried on through those without signals although
    // the call reports LowSignal. At 100 the gap of 70 seconds is too long to bridge, so the
    // filter goes.
    struct Case {
        const char* what;
        double now;
        Log* log;
        int status;
        double time;
        Filter filter;
    } cases[] = {
        {"the next second", 31, &signals, LKLocationStatusFix, 31, Moved},
        // No whole slice, but readings since the last one: the filter answers as it stands.
        {"less than a slice later", 30.6, &signals, LKLocationStatusFix, 30, Kept},
        // A call dated before the last slice has nothing since it.
        {"earlier than the last slice", 28.5, &signals, LKLocationStatusLowSignal, 28, Kept},
        {"less than a slice later, nothing heard since", 30.6, &untilThirty, LKLocationStatusLowSignal, 30, Kept},
        {"last slices without a fix", 33, &untilThirtyOne, LKLocationStatusLowSignal, 33, Predicted},
        {"a gap longer than kalmanMaxDuration", 100, &untilThirtyOne, LKLocationStatusLowSignal, 100, Dropped},
    };
    for (const Case& c : cases) {
        lktest::Context context;
        addCorridor(context);
        // Each case first brings its context to the same state at 30; the second call is the one
        // under test.
        ASSERT_EQ(call(context, 30, signals).status, LKLocationStatusFix);
        LKMapKalmanPair* entry = pair(context.get());
        // A shallow copy: its filter pointer is the one in the entry. It serves to compare
        // identity afterwards and must not be followed after the second call, which may have
        // released the filter.
        const LKMapKalmanPair before = *entry;
        // The filter changes in place, so its state has to be copied before the second call.
        const DuzadoveZev::State state = before.filter->filter.getState();

        LKLocation result = call(context, c.now, *c.log);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_NEAR(entry->time, c.time, 1e-12) << c.what;
        // Without a fix the caller gets an empty location, while the entry keeps the last fix and
        // its ellipse for later use.
        if (c.status == LKLocationStatusLowSignal) {
            EXPECT_TRUE(result.point.x == 0 && result.point.y == 0 && result.map == 0 && result.headingBias == 0)
                << c.what;
            EXPECT_EQ(entry->location.point.x, before.location.point.x) << c.what;
            EXPECT_EQ(entry->ellipseMajor, before.ellipseMajor) << c.what;
        }
        switch (c.filter) {
        case Kept:
            ASSERT_EQ(entry->filter, before.filter) << c.what;
            EXPECT_EQ(entry->filter->filter.getState(), state) << c.what;
            EXPECT_EQ(entry->location.point.x, before.location.point.x) << c.what;
            if (c.status == LKLocationStatusFix) {
                // With no whole slice to run, the answer is read straight from the filter, not
                // predicted up to now.
                EXPECT_EQ(result.point.x, state.x()) << c.what;
            }
            break;
        case Moved:
        case Predicted:
            ASSERT_NE(entry->filter, nullptr) << c.what;
            // The walk leads towards growing x, so a prediction alone must also raise it.
            EXPECT_GT(entry->filter->filter.getState().x(), state.x()) << c.what;
            break;
        case Dropped: EXPECT_EQ(entry->filter, nullptr) << c.what; break;
        }
    }
}

// Too small a measurement variance breaks the filter's covariance at the
// second fix. The map's filter is then dropped and started over at the next
// fix: the results stay finite and keep following the walk.
TEST_F(KalmanSmootherFixture, BrokenFilterStartsOverAtTheNextFix) {
    for (double variance : {-5.0, -10.0}) {
        lktest::Context context;
        addCorridor(context);
        context.config().kalmanMeasurementCovariance = variance;
        int fixes = 0;
        for (double now = 5; now <= 20; now += 1) {
            LKLocation result = call(context, now, signals);
            if (result.status != LKLocationStatusFix) {
                // The one accepted reason for a missing fix is that the broken filter has been
                // dropped.
                EXPECT_EQ(pair(context.get())->filter, nullptr) << variance << " " << now;
                continue;
            }
            ++fixes;
            EXPECT_NEAR(result.point.x, walkedX(now), 1.0) << variance << " " << now;
            EXPECT_NEAR(result.point.y, 5, 1e-9) << variance << " " << now;
        }
        // Calls without a fix are skipped above, so without this count the test would pass even if
        // the smoother never recovered.
        EXPECT_GE(fixes, 5) << variance;
    }
}

TEST_F(KalmanSmootherFixture, DispatchedForSmoothingAlgorithmTwo) {
    // Two contexts, because each call changes the filter it uses and a shared one would advance
    // twice.
    lktest::Context viaDispatch, direct;
    addCorridor(viaDispatch);
    addCorridor(direct);
    viaDispatch.config().smoothingAlgorithm = 2;
    // The second time continues from the filter the first one left, so the dispatched path must
    // also keep its state between calls.
    for (double now : {20.0, 21.0}) {
        LKLocation a = LKSmoother(viaDispatch.map(0), signals.get(), motion.get(), viaDispatch.get(), now);
        LKLocation b = call(direct, now, signals);
        ASSERT_EQ(a.status, LKLocationStatusFix);
        expectSame(a, b, now);
    }
}

} // namespace
