#pragma once

class OVMapScrollViewAnimator;

// Applies the frames of a map scroll view animator.
class OVMapScrollViewAnimatorDelegate {
public:
    virtual ~OVMapScrollViewAnimatorDelegate() = default;

    // One frame: `animator` (the animated copy) holds the current values of
    // the properties its animating… flags name.
    virtual void scrollViewAnimatorDidAnimate(OVMapScrollViewAnimator& /*animator*/) {}
    // The move ran to its end (always `animated` true); false = not implemented.
    virtual bool animationDidFinish(OVMapScrollViewAnimator& /*animator*/, bool /*animated*/) { return false; }
};
