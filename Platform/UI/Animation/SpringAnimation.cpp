#include "Platform/UI/Animation/SpringAnimation.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double kSettledDistance = 0.001;
constexpr double kLongestSettling = 60;

} // namespace

std::shared_ptr<SpringAnimation> SpringAnimation::animationWithKeyPath(std::string keyPath) {
    return std::make_shared<SpringAnimation>(std::move(keyPath));
}

std::shared_ptr<Animation> SpringAnimation::copy() const {
    return std::shared_ptr<SpringAnimation>(new SpringAnimation(*this));
}

// The displacement x from the end value (1 at the start) of
// m·x'' + c·x' + k·x = 0 with x(0) = 1 and x'(0) = −v.
double SpringAnimation::positionAt(double seconds) const {
    const double m = mass_ > 0 ? mass_ : 1;
    const double k = std::max(stiffness_, 1e-9);
    const double w0 = std::sqrt(k / m);
    const double zeta = std::max(damping_, 0.0) / (2 * std::sqrt(k * m));
    const double v = initialVelocity_;
    const double t = seconds;
    double x;
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        x = std::exp(-zeta * w0 * t) * (std::cos(wd * t) + (zeta * w0 - v) / wd * std::sin(wd * t));
    } else if (zeta == 1) {
        x = std::exp(-w0 * t) * (1 + (w0 - v) * t);
    } else {
        const double root = w0 * std::sqrt(zeta * zeta - 1);
        const double r1 = -zeta * w0 + root, r2 = -zeta * w0 - root;
        const double a = (-v - r2) / (r1 - r2);
        x = a * std::exp(r1 * t) + (1 - a) * std::exp(r2 * t);
    }
    return 1 - x;
}

double SpringAnimation::settlingDuration() const {
    // Sampled every millisecond: the last moment still farther than the
    // settled distance from rest.
    constexpr double step = 0.001;
    double lastUnsettled = 0;
    for (double t = 0; t <= kLongestSettling; t += step)
        if (std::abs(1 - positionAt(t)) > kSettledDistance) lastUnsettled = t;
    return std::min(lastUnsettled + step, kLongestSettling);
}

double SpringAnimation::fractionAt(double time, double /*duration*/) const { return positionAt(time); }

} // namespace ui
