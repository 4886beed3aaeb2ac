#pragma once

#include "Platform/UI/Layers/AnimationEngine.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace foundation {
class Clock;
}

namespace ui {

class AnimationCompletionGroup;

// The animation engine the layer tree uses unless a host or a test installs
// another (see AnimationEngine).
//
// Time is the clock's uptime (foundation::Clock, so a test's ManualClock
// moves every animation). While any animation waits for its begin time or
// runs, a ticker wakes on the main run loop 60 times a second, and also at
// every begin and end time, so that starts and stops happen at their exact
// times. At each wake it redraws the presentation copies of layers whose
// animated keys need display (needsDisplayForKey), then reports starts and
// ends to the delegates and to the transactions and view animation blocks
// waiting for them; an animation removed on completion leaves its layer.
// Animations removed (removeAnimationForKey, removeAllAnimations), replaced
// or left on a layer that went away stop unfinished, reported on the next
// turn of the run loop.
//
// Implicit actions: a change of one of the platform's animatable keys of a
// layer that no view owns animates, unless the transaction disables
// actions, for the transaction's duration (0.25 s by default) and timing
// function (the default curve unless set), from what the layer showed to
// the new value; but only on screen, that is for layers in a window's
// layer tree: a layer being built off screen has shown nothing to animate from.
// View-owned layers animate only inside view animation blocks (ViewAnimation).
class DefaultAnimationEngine : public AnimationEngine, public std::enable_shared_from_this<DefaultAnimationEngine> {
public:
    static constexpr double frameInterval = 1.0 / 60;

    DefaultAnimationEngine();
    ~DefaultAnimationEngine() override;

    // Installs a fresh DefaultAnimationEngine in AnimationEngine::Slot when
    // the slot is empty, that is when no engine, nor none, was installed:
    // the first View and the first Animation made call it, so that a host
    // animates without installing anything and keeps what it installed.
    // Main thread only.
    static void installIfNoneChosen();

    ActionPtr defaultActionForKey(Layer& layer, const std::string& key) override;
    ActionPtr actionForView(View& view, Layer& layer, const std::string& key) override;
    void animationAdded(Layer& layer, const std::string& key, const std::shared_ptr<Animation>& animation,
                        const std::shared_ptr<Animation>& replaced) override;
    void animationRemoved(Layer& layer, const std::string& key, const std::shared_ptr<Animation>& animation) override;
    void animationTimingChanged(Layer& layer, const std::string& key,
                                const std::shared_ptr<Animation>& animation) override;
    void applyAnimations(const Layer& model, Layer& presentation) override;
    bool ignoresInteraction(const Layer& viewLayer) override;
    bool isAnimating(const Layer& layer) override;

    // Animations waiting for their begin time or running.
    std::size_t runningAnimationCount() const;

private:
    // An animation attached to a layer, with its timing resolved when it was added.
    struct Record {
        std::weak_ptr<Layer> layer;
        const Layer* address = nullptr;
        std::string key;
        std::shared_ptr<Animation> animation;
        double begin = 0;
        double duration = 0;
        double end = 0;
        bool started = false;
        bool stopped = false;
        std::vector<std::shared_ptr<AnimationCompletionGroup>> groups;
    };
    using Records = std::list<Record>;
    using Notes = std::vector<std::function<void()>>;

    // The record of the animation on the layer under the key; end() for none.
    Records::iterator find(const Layer& layer, const std::string& key, const Animation* animation);
    void add(Record record);
    // Removes the record; answers the one after it.
    Records::iterator erase(Records::iterator record);
    // Removes the records for which `remove` is true, in order.
    void eraseIf(const std::function<bool(Record&)>& remove);
    static void stop(Record& record, bool finished, Notes& notes);
    // Begin and end from the animation's timing, `now` standing for a begin time of 0.
    static void resolveTiming(Record& record, double now);
    // Runs the notes on the next turn of the main run loop.
    static void postNotes(Notes notes);

    void tick();
    void drawFrames();
    void scheduleNextWake(double now);
    void scheduleWake(double deadline);
    void wake(std::uint64_t generation);

    // In the order the animations were added, with an index by layer: a
    // layer's records are found without going through every layer's, as a
    // map's thousands of markers each keep one.
    Records records_;
    std::unordered_multimap<const Layer*, Records::iterator> byLayer_;
    bool wakePending_ = false;
    double wakeDeadline_ = 0;
    std::uint64_t wakeGeneration_ = 0;
    std::uint64_t wakeAlarm_ = 0;
    std::shared_ptr<foundation::Clock> wakeClock_;
};

} // namespace ui
