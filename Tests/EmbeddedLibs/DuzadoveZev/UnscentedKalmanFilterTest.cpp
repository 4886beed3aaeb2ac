// The generic unscented Kalman filter templates, checked against closed forms
// and against the ordinary Kalman filter on linear models.
#include "EmbeddedLibs/kalman/UnscentedKalmanFilter.h"
#include "EmbeddedLibs/kalman/MeasurementModel.h"
#include "EmbeddedLibs/kalman/SystemModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using V1 = Kalman::Vector<double, 1>;
using V2 = Kalman::Vector<double, 2>;
using V3 = Kalman::Vector<double, 3>;
using M3 = Kalman::Matrix<double, 3, 3>;
using M23 = Kalman::Matrix<double, 2, 3>;

// A filter whose internals a test may read.
template <class State>
struct OpenFilter : Kalman::UnscentedKalmanFilter<State> {
    using Base = Kalman::UnscentedKalmanFilter<State>;
    // With alpha 1 and kappa 0, lambda = alpha^2 * (L + kappa) - L is 0 for a state of any size L.
    // The centre point then has no weight in the mean, which keeps the expected numbers simple.
    OpenFilter(double alpha = 1, double beta = 2, double kappa = 0) : Base(alpha, beta, kappa) {}
    using Base::computeSigmaPoints;
    using Base::gamma;
    using Base::lambda;
    using Base::sigmaStatePoints;
    using Base::sigmaWeights_c;
    using Base::sigmaWeights_m;
};

// The state passes through unchanged and the control vector has no elements, so a prediction can
// only add the model's noise to the covariance.
struct IdentitySystem : Kalman::SystemModel<V1> {
    V1 f(const V1& x, const Kalman::Vector<double, 0>&) const override { return x; }
};

struct IdentityMeasurement : Kalman::MeasurementModel<V1, V1> {
    V1 h(const V1& x) const override { return x; }
};

// x' = A x + B u; z = C x.
struct LinearSystem : Kalman::SystemModel<V3, V1> {
    // A and B have no initial values, so a test must assign both before it predicts.
    M3 A;
    V3 B;
    V3 f(const V3& x, const V1& u) const override { return A * x + B * u; }
};

// Observes two combinations of three state components. The innovation covariance is thus 2 by 2
// and the gain 3 by 2, which exercises the code for state and measurement of unequal sizes.
struct LinearMeasurement : Kalman::MeasurementModel<V3, V2> {
    M23 C;
    V2 h(const V3& x) const override { return C * x; }
};

// Also serves for variances, since a covariance of a one-element state is a single number.
V1 scalar(double v) { return V1::Constant(v); }

// For L = 3 and lambda 0 the spread is gamma = sqrt(3) and there are 2 * 3 + 1 = 7 points. The
// centre weighs 0 / 3 = 0 in the mean and 0 + 1 - 1 + 2 = 2 in the covariance. Each of the other
// six weighs 1 / (2 * 3), so the mean weights add up to 1.
TEST(UnscentedKalmanFilter, NewFilterWeightsStateAndCovariance) {
    OpenFilter<V3> three;
    EXPECT_DOUBLE_EQ(three.lambda, 0);
    EXPECT_DOUBLE_EQ(three.gamma, std::sqrt(3.0));
    EXPECT_DOUBLE_EQ(three.sigmaWeights_m[0], 0);
    EXPECT_DOUBLE_EQ(three.sigmaWeights_c[0], 2);
    for (int i = 1; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(three.sigmaWeights_m[i], 1.0 / 6) << i;
        EXPECT_DOUBLE_EQ(three.sigmaWeights_c[i], 1.0 / 6) << i;
    }
    EXPECT_EQ(three.getState(), V3::Zero());
    EXPECT_EQ(three.getCovariance(), M3::Identity());

    // A single dimension has three points, x and x plus or minus one standard deviation, so the
    // two outer ones weigh a half each.
    OpenFilter<V1> one;
    EXPECT_DOUBLE_EQ(one.gamma, 1);
    EXPECT_EQ(one.sigmaWeights_m, (Kalman::Vector<double, 3>(0, 0.5, 0.5)));
    EXPECT_EQ(one.sigmaWeights_c, (Kalman::Vector<double, 3>(2, 0.5, 0.5)));
}

// In the first case the prior variance is 1 + 0 and the gain 1 / (1 + 1) = 0.5, so x moves from 0
// to 0.25 and the variance falls to 0.5. The third has noisy measurements and a gain near 0.01;
// the last has a gain near 1, but no innovation to apply.
TEST(UnscentedKalmanFilter, ScalarCaseIsTheScalarKalmanFilter) {
    struct Case {
        double x, p, q, r, z;
    } cases[] = {
        {0, 1, 0, 1, 0.5}, {2, 4, 0.5, 2, -1}, {-3, 0.01, 1, 100, 7}, {1, 9, 0, 1e-6, 1}, // z = x: x stays
    };
    for (const Case& c : cases) {
        OpenFilter<V1> filter;
        filter.init(scalar(c.x));
        filter.setCovariance(scalar(c.p));
        IdentitySystem system;
        system.setCovariance(scalar(c.q));
        IdentityMeasurement measurement;
        measurement.setCovariance(scalar(c.r));

        filter.predict(system, Kalman::Vector<double, 0>());
        // The mean is untouched because the two outer points lie at equal distances on both sides
        // of x and carry equal weights.
        EXPECT_DOUBLE_EQ(filter.getState()[0], c.x) << c.p;
        EXPECT_NEAR(filter.getCovariance()(0, 0), c.p + c.q, 1e-12) << c.p;

        // The closed form needs the predicted variance, p + q, and not the initial p. The expected
        // posterior, prior * r / (prior + r), equals (1 - gain) * prior but avoids subtracting two
        // nearly equal numbers when r is tiny.
        double prior = c.p + c.q, gain = prior / (prior + c.r);
        filter.update(measurement, scalar(c.z));
        EXPECT_NEAR(filter.getState()[0], c.x + gain * (c.z - c.x), 1e-12) << c.p;
        EXPECT_NEAR(filter.getCovariance()(0, 0), prior * c.r / (prior + c.r), 1e-12) << c.p;
    }
}

// On linear models the unscented transform is exact, so the textbook recursion gives the expected
// values up to rounding. In the first case the state (1, 2, 3) with u = 0.5 predicts (1 + 0.5 * 2,
// 2 + 0.5, 3) = (2, 2.5, 3), and the measurement (2.5, 2.8) leaves an innovation of (0.5, -0.2).
// The other cases add couplings between components, correlated noise and a prediction without
// noise.
TEST(UnscentedKalmanFilter, LinearModelsMatchTheOrdinaryKalmanFilter) {
    struct Case {
        M3 A;
        V3 B;
        M23 C;
        M3 P, Q;
        Kalman::Matrix<double, 2, 2> R;
        V3 x;
        double u;
        bool measureThePrediction; // z = C x-: the correction must not move x
        V2 z;
    };
    M3 constantVelocity;
    constantVelocity << 1, 0.5, 0, 0, 1, 0, 0, 0, 1;
    M3 rotation;
    rotation << 0.8, -0.6, 0, 0.6, 0.8, 0, 0.1, 0, 0.9;
    M23 positionAndBias, mixed;
    positionAndBias << 1, 0, 0, 0, 0, 1;
    mixed << 1, 1, 0, 0.5, 0, 2;
    // Symmetric and positive definite, so it has the Cholesky factor from which the sigma points
    // are drawn.
    M3 correlated;
    correlated << 4, 1, 0.5, 1, 3, -0.2, 0.5, -0.2, 2;
    Case cases[] = {
        {constantVelocity, V3(0, 1, 0), positionAndBias, M3::Identity() * 2, M3::Identity() * 0.1,
         Eigen::Matrix2d::Identity(), V3(1, 2, 3), 0.5, false, V2(2.5, 2.8)},
        {rotation, V3(1, 0, -1), mixed, correlated, correlated * 0.05, Eigen::Matrix2d{{2, 0.3}, {0.3, 1}},
         V3(-1, 4, 0.5), -2, false, V2(0, 9)},
        {rotation, V3(1, 0, -1), mixed, correlated, M3::Zero(), Eigen::Matrix2d::Identity() * 0.5, V3(3, 3, 3), 1, true,
         V2()},
    };
    for (const Case& c : cases) {
        OpenFilter<V3> filter;
        filter.init(c.x);
        filter.setCovariance(c.P);
        LinearSystem system;
        system.A = c.A;
        system.B = c.B;
        system.setCovariance(c.Q);
        LinearMeasurement measurement;
        measurement.C = c.C;
        measurement.setCovariance(c.R);

        // The reference values run beside the filter and are never reloaded from it. An error in
        // the first step would therefore still show in the second, where the covariance is no
        // longer the one set at the start.
        V3 x = c.x;
        M3 P = c.P;
        for (int step = 0; step < 2; ++step) {
            x = c.A * x + c.B * c.u;
            P = c.A * P * c.A.transpose() + c.Q;
            filter.predict(system, scalar(c.u));
            EXPECT_TRUE(filter.getState().isApprox(x, 1e-12)) << step;
            EXPECT_TRUE(filter.getCovariance().isApprox(P, 1e-12)) << step;

            // When the prediction itself is measured, the case's own z is not read: it has to be
            // computed here, from the state of the current step.
            V2 z = c.measureThePrediction ? V2(c.C * x) : c.z;
            Eigen::Matrix2d S = c.C * P * c.C.transpose() + c.R;
            Kalman::Matrix<double, 3, 2> K = P * c.C.transpose() * S.inverse();
            V3 expected = x + K * (z - c.C * x);
            // Checks the reference before the filter: the innovation is exactly zero, so even a
            // nonzero gain must leave x bit for bit the same.
            if (c.measureThePrediction) {
                EXPECT_EQ(expected, x);
            }
            x = expected;
            // S and K were formed from the predicted P, so P may be replaced only after both
            // exist.
            P = P - K * S * K.transpose();
            filter.update(measurement, z);
            EXPECT_TRUE(filter.getState().isApprox(x, 1e-12)) << step;
            EXPECT_TRUE(filter.getCovariance().isApprox(P, 1e-12)) << step;
        }
    }
}

// The four matrices have a zero variance, a negative variance, positive variances with eigenvalues
// 3 and -1, and a NaN. The third cannot be recognised from its diagonal. In each case the filter
// must report failure and keep its state, covariance and sigma points as they were.
TEST(UnscentedKalmanFilter, CovarianceWithoutCholeskyFactorChangesNothing) {
    const double nan = std::nan("");
    M3 cases[] = {
        M3(V3(1, 0, 1).asDiagonal()),
        M3(V3(1, -2, 1).asDiagonal()),
        M3{{1, 2, 0}, {2, 1, 0}, {0, 0, 1}},
        M3(V3(1, nan, 1).asDiagonal()),
    };
    LinearSystem system;
    system.A = M3::Identity() * 2;
    system.B = V3(1, 1, 1);
    LinearMeasurement measurement;
    measurement.C = M23::Identity();
    for (const M3& P : cases) {
        OpenFilter<V3> filter;
        filter.init(V3(1, 2, 3));
        filter.predict(system, scalar(1)); // leaves sigma points behind
        const V3 x = filter.getState();
        // A copy taken after a good prediction. Its values are finite, so the plain comparison at
        // the end is meaningful, and a half-finished recomputation would show up in it.
        const auto X = filter.sigmaStatePoints;
        filter.setCovariance(P);

        EXPECT_FALSE(filter.computeSigmaPoints()) << P;
        EXPECT_FALSE(filter.tryPredict(system, scalar(1))) << P;
        EXPECT_FALSE(filter.tryUpdate(measurement, V2(0, 0))) << P;
        // Unlike tryUpdate, update has no failure flag; it returns the state, which here has to be
        // the old one.
        EXPECT_EQ(filter.update(measurement, V2(0, 0)), x) << P;
        EXPECT_EQ(filter.getState(), x) << P;
        // Compared as bytes because NaN is not equal to itself, so the last matrix would fail an
        // ordinary comparison even when untouched.
        EXPECT_EQ(std::memcmp(filter.getCovariance().data(), P.data(), sizeof(double) * 9), 0) << P;
        EXPECT_EQ(filter.sigmaStatePoints, X) << P;
    }
}

// With L = 3, alpha 0 makes L + lambda zero. Alpha 10 with kappa just above -3 gives L + lambda =
// 100 * 1e-7 = 1e-5, while L + kappa is only 1e-7. Kappa -4 keeps both sums at -1, clear of zero,
// but each outer weight becomes 1 / (2 * -1) = -0.5. The plus signs are escaped because the
// expected text is a regular expression.
TEST(UnscentedKalmanFilterDeathTest, SpreadParametersMustGivePositiveWeights) {
    struct Case {
        double alpha, kappa;
        const char* condition;
    } cases[] = {
        {0, 0, "l \\+ lambda"},
        {10, -3 + 1e-7, "l \\+ kappa"},
        {1, -4, "w > 0"},
    };
    for (const Case& c : cases) EXPECT_DEATH(OpenFilter<V3>(c.alpha, 2, c.kappa), c.condition) << c.condition;
}

} // namespace
