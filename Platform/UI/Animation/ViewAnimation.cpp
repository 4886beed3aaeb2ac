/*
 * Turns layer changes made inside a closure into animations. Each call pushes a block on a stack
 * and runs its closure; actionForView answers changes with an action that holds a copy of the
 * innermost block. That action attaches a basic or spring animation at once or, in a keyframe
 * block, records a step, and the recorded steps become keyframe animations after the closure
 * returns. The block stack, the open capture and the list of animations that block interaction are
 * shared by all calls.
 */
#include "Platform/UI/Animation/ViewAnimation.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Animation/AnimationCompletionGroup.h"
#include "Platform/UI/Animation/BasicAnimation.h"
#include "Platform/UI/Animation/KeyframeAnimation.h"
#include "Platform/UI/Animation/SpringAnimation.h"
#include "Platform/UI/Layers/Layer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

namespace ui {

namespace {

// The layer keys behind the animatable view properties.
bool isViewAnimatableKey(const std::string& key) {
    // A change of another key inside a block gets no action from here.
    static const std::set<std::string> keys{"position", "bounds", "transform", "opacity", "backgroundColor"};
    return keys.count(key) > 0;
}

TimingFunction curveOf(unsigned options) {
    // The curve is a number in bits 16 to 19 of the options: 2 << 16 selects ease-out, while 0 and
    // unlisted numbers give ease-in-ease-out.
    switch ((options >> 16) & 0xF) {
    case 1: return TimingFunction::functionWithName(TimingFunctionName::EaseIn);
    case 2: return TimingFunction::functionWithName(TimingFunctionName::EaseOut);
    case 3: return TimingFunction::functionWithName(TimingFunctionName::Linear);
    default: return TimingFunction::functionWithName(TimingFunctionName::EaseInEaseOut);
    }
}

struct Spring {
    double dampingRatio;
    double velocity;
};

// The changes of one property of one layer inside a keyframe block.
struct KeyframeTrack {
    struct Step {
        double start, end; // fractions of the block's duration
        AnimatableValue value;
    };
    // Weak, so that recording a change does not keep the layer alive until the block ends.
    std::weak_ptr<Layer> layer;
    std::string key;
    AnimatableValue initialValue;
    std::vector<Step> steps;
};

// Collects the steps of a keyframe block. The window is the part of the block's duration that
// changes are being recorded for: the whole of it at first, narrowed while
// addKeyframeWithRelativeStartTime runs its closure.
struct KeyframeRecorder {
    double windowStart = 0;
    double windowLength = 1;
    std::vector<KeyframeTrack> tracks;

    void record(Layer& layer, const std::string& key, const AnimatableValue& from, const AnimatableValue& to) {
        auto it = std::find_if(tracks.begin(), tracks.end(), [&](const KeyframeTrack& track) {
            // A track whose layer is gone locks to null and matches nothing, so a new layer at the
            // same address gets its own track.
            return track.layer.lock().get() == &layer && track.key == key;
        });
        // The first change of a property fixes the track's initial value; `from` is ignored for
        // later ones.
        if (it == tracks.end()) {
            tracks.push_back({layer.weakSelf<Layer>(), key, from, {}});
            it = tracks.end() - 1;
        }
        it->steps.push_back({windowStart, windowStart + windowLength, to});
    }
};

// A running block, as nested blocks and actions see it.
struct Block {
    bool animating = false;
    double duration = 0;
    double delay = 0;
    unsigned options = 0;
    TimingFunction curve;
    std::optional<Spring> spring;
    // Shared because actions copy the block: the copies must record into the one recorder that
    // runBlock reads afterwards.
    std::shared_ptr<KeyframeRecorder> keyframes;
};

std::vector<Block>& blocks() {
    static auto* stack = new std::vector<Block>();
    return *stack;
}

// Animations that block interaction while they live. Weak references let a released animation drop
// out by itself.
std::vector<std::weak_ptr<Animation>>& interactionBlockers() {
    static auto* animations = new std::vector<std::weak_ptr<Animation>>();
    return *animations;
}

// A unit mass whose motion dies down to 0.1 % of the way by the end of the
// duration, with the given damping ratio.
void configureSpring(SpringAnimation& animation, const Spring& spring, double duration) {
    // The floor keeps the division below finite, as a ratio of 0 would never settle. The duration
    // must be positive, which holds because only animating blocks get here.
    const double ratio = std::max(spring.dampingRatio, 0.05);
    const double decay = std::log(1000.0) / duration;
    // Up to a ratio of 1 the motion fades at ratio times the natural frequency, above it at the
    // rate of the slower of two exponentials. For 0.5 s and a ratio of 0.5, decay is about 13.8
    // and the frequency 27.6, giving a stiffness near 763 and a damping of 27.6.
    const double naturalFrequency = ratio <= 1 ? decay / ratio : decay / (ratio - std::sqrt(ratio * ratio - 1));
    animation.setMass(1);
    animation.setStiffness(naturalFrequency * naturalFrequency);
    animation.setDamping(2 * ratio * naturalFrequency);
    animation.setInitialVelocity(spring.velocity);
}

// Returns the pointer by reference, so that a Capture can put itself in place and later restore
// the one before.
ViewAnimation::Capture*& openCapture() {
    static ViewAnimation::Capture* capture = nullptr;
    return capture;
}

void attach(const Block& block, Layer& layer, const std::string& key, const AnimationPtr& animation,
            const AnimatableValue& from) {
    animation->setDuration(block.duration);
    // The layer already holds its new value, so the backwards fill shows the start value during
    // the delay.
    if (block.delay > 0) {
        animation->setBeginTime(currentMediaTime() + block.delay);
        animation->setFillMode(FillMode::Backwards);
    }
    // At speed 0 the clock does not advance the animation; its time offset sets the position,
    // starting the delay's length before the beginning. The animation is still added to the layer
    // below.
    if (ViewAnimation::Capture* capture = openCapture()) {
        animation->setSpeed(0);
        animation->setTimeOffset(-block.delay);
        ViewAnimation::captured(*capture, {layer.weakSelf<Layer>(), key, animation, from, block.delay});
    }
    if (!(block.options & ViewAnimationOptionAllowUserInteraction)) {
        auto& blockers = interactionBlockers();
        // Expired entries are swept at each addition, so the list does not grow with animations
        // long gone.
        std::erase_if(blockers, [](const std::weak_ptr<Animation>& weak) { return weak.expired(); });
        blockers.push_back(animation);
    }
    layer.addAnimation(animation, key);
}

class BlockAction : public Action {
public:
    // Takes the block by value, so the action does not depend on the block stack, which may move
    // or shrink.
    explicit BlockAction(Block block) : block_(std::move(block)) {}

    void runActionForKey(const std::string& key, Layer& layer, const AnimatableValue& previousValue) override {
        // The layer holds the new value by now; the old one arrives as previousValue.
        const auto now = layer.valueForKeyPath(key);
        if (!now) return;
        // Starting from the displayed value avoids a jump when the change interrupts a running
        // animation; otherwise the start is the value before the change.
        const AnimatableValue from = block_.options & ViewAnimationOptionBeginFromCurrentState
                                         ? Animation::displayedValueForKey(layer, key, previousValue)
                                         : previousValue;
        // Comes before the equality test, so a step that sets an unchanged value still takes up
        // its window in the track.
        if (block_.keyframes) {
            block_.keyframes->record(layer, key, from, *now);
            return;
        }
        if (from == *now) return;
        std::shared_ptr<BasicAnimation> animation;
        if (block_.spring) {
            auto spring = SpringAnimation::animationWithKeyPath(key);
            configureSpring(*spring, *block_.spring, block_.duration);
            animation = spring;
        } else {
            animation = BasicAnimation::animationWithKeyPath(key);
            animation->setTimingFunction(block_.curve);
        }
        animation->setFromValue(from);
        animation->setToValue(*now);
        attach(block_, layer, key, animation, from);
    }

private:
    Block block_;
};

// One keyframe animation per property changed in a keyframe block.
void addKeyframeAnimations(const Block& block) {
    for (auto& track : block.keyframes->tracks) {
        const auto layer = track.layer.lock();
        if (!layer) continue;
        // Stable, so steps with the same start keep the order in which they were recorded.
        std::stable_sort(track.steps.begin(), track.steps.end(),
                         [](const auto& a, const auto& b) { return a.start < b.start; });
        std::vector<AnimatableValue> values{track.initialValue};
        std::vector<double> times{0};
        // An opacity of 1 with one step to 0 from 0.25 to 0.5 becomes the values 1, 1, 0, 0 at the
        // times 0, 0.25, 0.5, 1.
        for (const auto& step : track.steps) {
            const double start = std::clamp(step.start, 0.0, 1.0);
            // A negative length becomes a step of no length at its start.
            const double end = std::clamp(std::max(step.end, start), 0.0, 1.0);
            // Hold the value reached so far until the step begins.
            if (start > times.back()) {
                values.push_back(values.back());
                times.push_back(start);
            }
            values.push_back(step.value);
            // Keeps the times from falling when steps overlap: after a step from 0 to 0.6, one
            // from 0.2 to 0.4 is placed at 0.6, where the value jumps.
            times.push_back(std::max(end, times.back()));
        }
        if (times.back() < 1) {
            values.push_back(values.back());
            times.push_back(1);
        }
        if (std::all_of(values.begin(), values.end(), [&](const auto& value) { return value == values.front(); }))
            continue;
        auto animation = KeyframeAnimation::animationWithKeyPath(track.key);
        // Values and times have grown in pairs, and linear mode expects equal counts; otherwise
        // the times would be replaced by even spacing.
        animation->setValues(std::move(values));
        animation->setKeyTimes(std::move(times));
        attach(block, *layer, track.key, animation, track.initialValue);
    }
}

// Pushes a block for the life of a call, popping it even when the caller's
// closure throws.
class BlockScope {
public:
    explicit BlockScope(Block block) { blocks().push_back(std::move(block)); }
    ~BlockScope() { blocks().pop_back(); }
    BlockScope(const BlockScope&) = delete;
    BlockScope& operator=(const BlockScope&) = delete;
};

// Keeps a completion group open during a call, so that animations added meanwhile can join it, and
// closes it when the closure throws as well.
class GroupScope {
public:
    explicit GroupScope(std::shared_ptr<AnimationCompletionGroup> group) : group_(std::move(group)) {
        AnimationCompletionGroup::open(group_);
    }
    ~GroupScope() { AnimationCompletionGroup::close(group_); }
    GroupScope(const GroupScope&) = delete;
    GroupScope& operator=(const GroupScope&) = delete;

private:
    std::shared_ptr<AnimationCompletionGroup> group_;
};

void runBlock(Block block, const ViewAnimation::Animations& animations, ViewAnimation::Completion completion) {
    // Only an animating outer block passes on its settings, so a block inside
    // performWithoutAnimation keeps its own and can animate.
    if (!blocks().empty() && blocks().back().animating) {
        const Block& outer = blocks().back();
        // Applies to a duration of 0 too: inside a block of 0.5 s, such a block runs for 0.5 s
        // unless it overrides.
        if (!(block.options & ViewAnimationOptionOverrideInheritedDuration)) {
            block.duration = outer.duration;
            block.delay = outer.delay;
        }
        if (!(block.options & ViewAnimationOptionOverrideInheritedCurve)) {
            // Curve and spring travel together, so a spring block nested in a curve block loses
            // its spring unless it overrides the curve.
            block.curve = outer.curve;
            block.spring = outer.spring;
        }
    }
    // Decided after inheritance, on the final duration. A block that is not animating still runs
    // its closure, and its changes take effect at once.
    block.animating = block.duration > 0;
    // Declared before the block scope and so destroyed after it: the block is off the stack when
    // the group closes.
    GroupScope group(std::make_shared<AnimationCompletionGroup>(std::move(completion)));
    BlockScope scope(block);
    if (animations) animations();
    // Must wait for the closure, since a later call may add steps to a track, but must precede the
    // group's closing for the completion to cover these animations.
    if (block.animating && block.keyframes) addKeyframeAnimations(block);
}

} // namespace

void ViewAnimation::animateWithDuration(double duration, Animations animations, Completion completion) {
    foundation::assertMainThread();
    animateWithDuration(duration, 0, 0, std::move(animations), std::move(completion));
}

void ViewAnimation::animateWithDuration(double duration, double delay, unsigned options, Animations animations,
                                        Completion completion) {
    foundation::assertMainThread();
    Block block;
    block.duration = duration;
    block.delay = delay;
    block.options = options;
    block.curve = curveOf(options);
    runBlock(std::move(block), animations, std::move(completion));
}

void ViewAnimation::animateWithDuration(double duration, double delay, double dampingRatio, double velocity,
                                        unsigned options, Animations animations, Completion completion) {
    foundation::assertMainThread();
    Block block;
    block.duration = duration;
    block.delay = delay;
    block.options = options;
    block.curve = curveOf(options);
    block.spring = Spring{dampingRatio, velocity};
    runBlock(std::move(block), animations, std::move(completion));
}

void ViewAnimation::animateKeyframesWithDuration(double duration, double delay, unsigned options, Animations animations,
                                                 Completion completion) {
    foundation::assertMainThread();
    Block block;
    block.duration = duration;
    block.delay = delay;
    block.options = options;
    // The curve stays linear here, and an ordinary block nested inside inherits it unless it
    // overrides the curve.
    block.keyframes = std::make_shared<KeyframeRecorder>();
    runBlock(std::move(block), animations, std::move(completion));
}

void ViewAnimation::addKeyframeWithRelativeStartTime(double startTime, double relativeDuration, Animations animations) {
    foundation::assertMainThread();
    if (!animations) return;
    // Looks at the innermost block alone. Without a recorder there, the closure simply runs and
    // its changes follow that block, if there is one.
    const auto recorder = blocks().empty() ? nullptr : blocks().back().keyframes;
    if (!recorder) {
        animations();
        return;
    }
    const double start = recorder->windowStart, length = recorder->windowLength;
    // The window is replaced, not narrowed: a nested start time is again a fraction of the whole
    // block, not of the enclosing keyframe.
    recorder->windowStart = startTime;
    recorder->windowLength = relativeDuration;
    // Puts the enclosing window back in a destructor, so a throwing closure cannot leave later
    // changes in the wrong one.
    struct Restore {
        KeyframeRecorder& recorder;
        double start, length;
        ~Restore() {
            recorder.windowStart = start;
            recorder.windowLength = length;
        }
    } restore{*recorder, start, length};
    animations();
}

void ViewAnimation::performWithoutAnimation(Animations actions) {
    foundation::assertMainThread();
    if (!actions) return;
    // A default block has animating false and covers the outer blocks, because actionForView
    // consults only the top of the stack.
    BlockScope scope(Block{});
    actions();
}

// Captures nest by remembering the one they replace, so they must be destroyed in the reverse
// order of their creation.
ViewAnimation::Capture::Capture() : outer_(openCapture()) { openCapture() = this; }

ViewAnimation::Capture::~Capture() { openCapture() = outer_; }

void ViewAnimation::captured(Capture& capture, CapturedAnimation animation) {
    capture.animations_.push_back(std::move(animation));
}

ActionPtr ViewAnimation::actionForView(View& /*view*/, Layer& /*layer*/, const std::string& key) {
    // Null means that this block gives the change no animation.
    if (blocks().empty() || !blocks().back().animating || !isViewAnimatableKey(key)) return nullptr;
    return std::make_shared<BlockAction>(blocks().back());
}

// Compares identity, not settings; an expired entry locks to null and cannot match.
bool ViewAnimation::blocksInteraction(const Animation& animation) {
    return std::any_of(interactionBlockers().begin(), interactionBlockers().end(),
                       [&](const std::weak_ptr<Animation>& weak) { return weak.lock().get() == &animation; });
}

} // namespace ui
