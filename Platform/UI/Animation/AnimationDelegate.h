#pragma once

namespace ui {

class Animation;

// What an animation tells the object watching it. Both members are optional.
class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;

    // The animation's begin time has come.
    virtual void animationDidStart(Animation& /*animation*/) {}
    // The animation has stopped: `finished` when it ran to the end of its
    // active duration, false when it was removed or replaced before that
    // (or its layer went away).
    virtual void animationDidStop(Animation& /*animation*/, bool /*finished*/) {}
};

} // namespace ui
