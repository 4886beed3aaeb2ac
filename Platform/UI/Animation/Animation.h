#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/UI/Animation/TimingFunction.h"
#include "Platform/UI/Layers/Action.h"
#include "Platform/UI/Layers/AnimatableValue.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class AnimationDelegate;
class Layer;

// What an animation shows outside its active duration.
enum class FillMode {
    Removed,   // nothing: the model value
    Forwards,  // the end value after the end (while the animation stays attached)
    Backwards, // the start value before the begin time
    Both,
};

// "Repeat for ever" as a repeat count.
inline constexpr double RepeatForever = std::numeric_limits<double>::infinity();

// The clock's uptime: the time base of begin times (the platform's media time).
double currentMediaTime();

// An animation attached to a layer under a key (Layer::addAnimation): it
// changes what the layer's presentation shows for its key path while it runs
// and leaves the model alone. Its timing, in seconds:
// - begin time: a media time (currentMediaTime() plus a delay, typically); 0
//   means the moment it is added;
// - duration of one simple run: 0 means the current transaction's animation
//   duration when it is added (0.25 s by default);
// - speed: local time runs that many times faster than media time (0
//   holds it, a negative speed runs it backwards);
// - time offset: added to the local time (a held animation shows the
//   moment its offset names);
// - repeat count (fractions allowed, RepeatForever) or repeat duration; with
//   autoreverses each repetition runs forwards and then backwards;
// - fill mode, and whether it is removed from the layer when its active
//   duration ends (by default it is);
// - timing function: the pacing of each simple run (linear when none).
// When it stops the delegate (held weakly) hears animationDidStop with
// finished = true at the end of the active duration, false when it was cut
// short (removed, replaced, or its layer went away).
//
// Animations are also actions: run as the action of a change of a layer's
// key, an animation attaches a copy of itself under that key.
//
// The layer keeps the object it is given, so change an animation before
// adding it, not while it runs.
class Animation : public foundation::Object, public Action {
public:
    ~Animation() override;

    // A copy of the same class with every setting.
    virtual std::shared_ptr<Animation> copy() const = 0;

    // The layer key path it animates ("opacity", "position.x",
    // "transform.rotation.z"); unused by groups.
    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string keyPath) { keyPath_ = std::move(keyPath); }

    double beginTime() const { return beginTime_; }
    void setBeginTime(double beginTime) { beginTime_ = beginTime; }
    double duration() const { return duration_; }
    void setDuration(double duration) { duration_ = duration; }
    double speed() const { return speed_; }
    void setSpeed(double speed) { speed_ = speed; }
    double timeOffset() const { return timeOffset_; }
    void setTimeOffset(double offset) { timeOffset_ = offset; }
    double repeatCount() const { return repeatCount_; }
    void setRepeatCount(double count) { repeatCount_ = count; }
    double repeatDuration() const { return repeatDuration_; }
    void setRepeatDuration(double duration) { repeatDuration_ = duration; }
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool autoreverses) { autoreverses_ = autoreverses; }
    FillMode fillMode() const { return fillMode_; }
    void setFillMode(FillMode mode) { fillMode_ = mode; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool removed) { removedOnCompletion_ = removed; }
    const std::optional<TimingFunction>& timingFunction() const { return timingFunction_; }
    void setTimingFunction(std::optional<TimingFunction> function) { timingFunction_ = std::move(function); }
    std::weak_ptr<AnimationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<AnimationDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- Timing, for the engine that runs it
    // The length of the whole run (repetitions and reversals included) when
    // one simple run lasts `duration`; RepeatForever for endless ones.
    double activeDuration(double duration) const;
    // The time within a simple run (0…duration) that `localTime` (seconds
    // since the begin time, speed applied) shows, fill mode included; none
    // when the animation has no effect then.
    std::optional<double> simpleTime(double localTime, double duration) const;
    // Writes the value at `time` into a simple run of length `duration` into
    // `layer` (a presentation copy).
    virtual void applyAt(Layer& layer, double time, double duration) const = 0;
    // The layer properties it changes (the first parts of its key paths).
    virtual std::vector<std::string> animatedKeys() const;
    bool animatesKey(const std::string& key) const;

    // ---- Action: attaches a copy under `key` (its key path becoming `key`
    // when it has none).
    void runActionForKey(const std::string& key, Layer& layer, const AnimatableValue& previousValue) override;

    // What `layer` shows for the property `key`: its presentation value when
    // an attached animation changes that property, else `modelValue`.
    static AnimatableValue displayedValueForKey(const Layer& layer, const std::string& key,
                                                const AnimatableValue& modelValue);

protected:
    // Installs the default animation engine when none was chosen (see
    // AnimationEngine).
    Animation();
    Animation(const Animation& other) = default;

    // The timing function applied to `progress` (0…1); linear when none.
    double pacedProgress(double progress) const;
    // Called on the copy that runActionForKey attaches, before it is
    // attached: `previousValue` is the property's model value before the change.
    virtual void prepareForAction(Layer& layer, const std::string& key, const AnimatableValue& previousValue);

private:
    std::string keyPath_;
    double beginTime_ = 0;
    double duration_ = 0;
    double speed_ = 1;
    double timeOffset_ = 0;
    double repeatCount_ = 0;
    double repeatDuration_ = 0;
    bool autoreverses_ = false;
    FillMode fillMode_ = FillMode::Removed;
    bool removedOnCompletion_ = true;
    std::optional<TimingFunction> timingFunction_;
    std::weak_ptr<AnimationDelegate> delegate_;
};

using AnimationPtr = std::shared_ptr<Animation>;

} // namespace ui
