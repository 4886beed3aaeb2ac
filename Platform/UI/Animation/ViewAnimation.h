#pragma once

#include "Platform/UI/Layers/Action.h"
#include "Platform/UI/Layers/AnimatableValue.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Animation;
class Layer;
class View;

// Options of view animation blocks, in the platform's bit values.
enum ViewAnimationOptions : unsigned {
    ViewAnimationOptionAllowUserInteraction = 1 << 1,
    ViewAnimationOptionBeginFromCurrentState = 1 << 2,
    ViewAnimationOptionOverrideInheritedDuration = 1 << 5,
    ViewAnimationOptionOverrideInheritedCurve = 1 << 6,
    ViewAnimationOptionCurveEaseInOut = 0 << 16,
    ViewAnimationOptionCurveEaseIn = 1 << 16,
    ViewAnimationOptionCurveEaseOut = 2 << 16,
    ViewAnimationOptionCurveLinear = 3 << 16,
};

// The curves of view animations, as keyboard notifications carry them.
enum class ViewAnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

// View animation blocks (the platform's class methods of the view class).
//
// While a block's `animations` run, each change of a view's frame, bounds,
// center, transform, alpha or background colour adds an animation to the
// view's layer, under the property's layer key ("position", "bounds",
// "transform", "opacity", "backgroundColor"), from the value before the
// change (with BeginFromCurrentState, from what the layer shows, when it is
// being animated) to the new model value, which is set at once. The
// animation has the block's duration and curve (ease in and out unless an
// option says otherwise) or spring, and begins after the block's delay
// (showing the start value meanwhile). Adding it replaces a running
// animation of the same property, which stops unfinished.
//
// A block inside another one's `animations` inherits its duration, delay
// and curve (or spring), unless it passes OverrideInheritedDuration or
// OverrideInheritedCurve.
//
// The completion runs, on the main run loop, when every animation added
// while the block ran (nested blocks' included) has stopped: finished is
// true unless one was cut short (removed, replaced). A block that animated
// nothing, or whose duration is not positive, completes on the next turn
// of the run loop with finished = true.
//
// Unless AllowUserInteraction is given, a view does not take touches while
// the block's animations of it run (hit testing passes it by).
//
// Main thread only.
class ViewAnimation {
public:
    using Animations = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    static void animateWithDuration(double duration, Animations animations, Completion completion = {});
    // `options`: a ViewAnimationOptions combination.
    static void animateWithDuration(double duration, double delay, unsigned options, Animations animations,
                                    Completion completion);
    // A spring: `dampingRatio` 1 comes to rest without overshooting, lower
    // values oscillate; `velocity` is the initial speed in whole distances
    // per second. The motion settles by the end of the duration.
    static void animateWithDuration(double duration, double delay, double dampingRatio, double velocity,
                                    unsigned options, Animations animations, Completion completion);

    // A keyframe block: each change made inside addKeyframeWithRelativeStartTime
    // runs over its share of the duration (changes outside any keyframe run
    // over all of it); the changes of one property follow one another in a
    // keyframe animation that holds each value between its keyframes.
    static void animateKeyframesWithDuration(double duration, double delay, unsigned options, Animations animations,
                                             Completion completion);
    // `startTime` and `relativeDuration` are fractions of the block's duration.
    static void addKeyframeWithRelativeStartTime(double startTime, double relativeDuration, Animations animations);

    // Runs `actions` with no view animation, even inside a block.
    static void performWithoutAnimation(Animations actions);

    // One animation a block added while a Capture was open.
    struct CapturedAnimation {
        std::weak_ptr<Layer> layer;
        std::string key;
        std::shared_ptr<Animation> animation;
        // What the layer showed for the key before the block changed it.
        AnimatableValue fromValue;
        // The block's delay.
        double delay = 0;
    };
    // While one lives, the animations that blocks add are held at their
    // start (speed 0, time offset minus their delay) and listed here, for a
    // driver that moves them by hand (an interactive transition). Captures
    // do not nest: an inner one takes the animations until it ends.
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

        const std::vector<CapturedAnimation>& animations() const { return animations_; }

    private:
        friend class ViewAnimation;
        Capture* outer_;
        std::vector<CapturedAnimation> animations_;
    };

    // ---- For the animation engine
    // The action of a change of `key` of a view's layer: an animation while
    // a block runs, none otherwise.
    static ActionPtr actionForView(View& view, Layer& layer, const std::string& key);
    // Whether `animation` was added by a block without AllowUserInteraction.
    static bool blocksInteraction(const Animation& animation);
    // Lists `animation` in `capture` (the blocks' side of Capture).
    static void captured(Capture& capture, CapturedAnimation animation);
};

} // namespace ui
