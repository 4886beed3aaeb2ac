#pragma once

#include "Platform/UI/Animation/BasicAnimation.h"

namespace ui {

// A basic animation paced by a damped spring instead of a timing function:
// a mass on a spring fixed at the end value, let go at the start value with
// an initial velocity (fractions of the whole way per second; positive
// towards the end value). The spring runs in real seconds; the duration
// only cuts it off, so it is usually the settling duration.
class SpringAnimation : public BasicAnimation {
public:
    SpringAnimation() = default;
    explicit SpringAnimation(std::string keyPath) : BasicAnimation(std::move(keyPath)) {}
    static std::shared_ptr<SpringAnimation> animationWithKeyPath(std::string keyPath);

    double mass() const { return mass_; }
    void setMass(double mass) { mass_ = mass; }
    double stiffness() const { return stiffness_; }
    void setStiffness(double stiffness) { stiffness_ = stiffness; }
    double damping() const { return damping_; }
    void setDamping(double damping) { damping_ = damping; }
    double initialVelocity() const { return initialVelocity_; }
    void setInitialVelocity(double velocity) { initialVelocity_ = velocity; }

    // The time after which the spring stays within 0.1 % of the way from
    // the end value (at most 60 s, for springs without damping).
    double settlingDuration() const;
    // The fraction of the way from the start value to the end value after
    // `seconds` (1 at rest; beyond 1 while overshooting).
    double positionAt(double seconds) const;

    std::shared_ptr<Animation> copy() const override;

protected:
    SpringAnimation(const SpringAnimation& other) = default;
    double fractionAt(double time, double duration) const override;

private:
    double mass_ = 1;
    double stiffness_ = 100;
    double damping_ = 10;
    double initialVelocity_ = 0;
};

} // namespace ui
