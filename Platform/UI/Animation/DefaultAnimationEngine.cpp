/*
 * Keeps a record for each attached animation and drives it from a clock alarm until it stops. The
 * layer tree reports added, removed and retimed animations; each record then holds a resolved
 * begin and end, and applyAnimations uses the begin to place the animation when a presentation is
 * built. Each tick drops orphaned records, draws, marks starts and ends, sets the next alarm and
 * only then tells delegates and completion groups. byLayer_ indexes the records by layer address,
 * so add and erase must change both together.
 */
#include "Platform/UI/Animation/DefaultAnimationEngine.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/AnimationCompletionGroup.h"
#include "Platform/UI/Animation/AnimationDelegate.h"
#include "Platform/UI/Animation/BasicAnimation.h"
#include "Platform/UI/Animation/Transaction.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/LayerDelegate.h"

#include <algorithm>
#include <limits>
#include <set>

namespace ui {

namespace {

// Begin and end times count as reached this close before them, so that a
// clock advanced by sums of decimal steps does not miss them by a rounding.
constexpr double kTimeTolerance = 1e-9;

// The keys of the platform's layer kinds that animate implicitly.
bool isImplicitlyAnimatableKey(const std::string& key) {
    static const std::set<std::string> keys{// Layer
                                            "position", "zPosition", "anchorPoint", "bounds", "transform", "opacity",
                                            "hidden", "masksToBounds", "cornerRadius", "borderWidth", "borderColor",
                                            "backgroundColor", "shadowColor", "shadowOpacity", "shadowOffset",
                                            "shadowRadius", "shadowPath", "contents",
                                            // ShapeLayer
                                            "path", "fillColor", "strokeColor", "lineWidth", "miterLimit",
                                            "lineDashPattern", "lineDashPhase", "strokeStart", "strokeEnd",
                                            // GradientLayer
                                            "colors", "locations", "startPoint", "endPoint",
                                            // TextLayer
                                            "fontSize", "foregroundColor"};
    return keys.count(key) > 0;
}

// Whether the layer is in a tree a screen shows (a window's).
bool isOnScreen(const Layer& layer) {
    // Stays null when the layer has no superlayer, in which case the layer itself is the top.
    LayerPtr root;
    for (auto superlayer = layer.superlayer(); superlayer; superlayer = superlayer->superlayer()) root = superlayer;
    const Layer& top = root ? *root : layer;
    const auto delegate = top.delegate().lock();
    return delegate && delegate->isScreenRootLayer(top);
}

} // namespace

DefaultAnimationEngine::DefaultAnimationEngine() = default;

DefaultAnimationEngine::~DefaultAnimationEngine() {
    // The alarm holds just a weak pointer to the engine, so cancelling is about leaving no
    // pointless alarm behind.
    if (wakePending_ && wakeClock_) wakeClock_->cancelAlarm(wakeAlarm_);
}

void DefaultAnimationEngine::installIfNoneChosen() {
    foundation::assertMainThread();
    if (!Slot::shared()) Slot::install(std::make_shared<DefaultAnimationEngine>());
}

// ---- Actions

ActionPtr DefaultAnimationEngine::defaultActionForKey(Layer& layer, const std::string& key) {
    if (Transaction::disableActions() || !isImplicitlyAnimatableKey(key) || !isOnScreen(layer)) return nullptr;
    // No from, to or by value is set, so when run as an action it takes its ends from the value
    // shown before the change and the value the change set.
    auto animation = BasicAnimation::animationWithKeyPath(key);
    animation->setDuration(Transaction::animationDuration());
    animation->setTimingFunction(
        Transaction::animationTimingFunction().value_or(TimingFunction::functionWithName(TimingFunctionName::Default)));
    return animation;
}

ActionPtr DefaultAnimationEngine::actionForView(View& view, Layer& layer, const std::string& key) {
    if (Transaction::disableActions()) return nullptr;
    return ViewAnimation::actionForView(view, layer, key);
}

bool DefaultAnimationEngine::ignoresInteraction(const Layer& viewLayer) {
    const auto [first, last] = byLayer_.equal_range(&viewLayer);
    return std::any_of(first, last, [](const auto& entry) {
        const Record& record = *entry.second;
        // A stopped animation can stay attached for its fill mode; it no longer holds back
        // interaction.
        return !record.stopped && ViewAnimation::blocksInteraction(*record.animation);
    });
}

bool DefaultAnimationEngine::isAnimating(const Layer& layer) {
    const auto [first, last] = byLayer_.equal_range(&layer);
    return std::any_of(first, last, [](const auto& entry) { return !entry.second->stopped; });
}

// ---- The layer tree's reports

void DefaultAnimationEngine::animationAdded(Layer& layer, const std::string& key,
                                            const std::shared_ptr<Animation>& animation,
                                            const std::shared_ptr<Animation>& replaced) {
    Notes notes;
    if (replaced) {
        if (const auto record = find(layer, key, replaced.get()); record != records_.end()) {
            // A record that has already stopped has made its report, and a second one would lower
            // the group counts twice.
            if (!record->stopped) stop(*record, false, notes);
            erase(record);
        }
    }
    const double now = currentMediaTime();
    Record record;
    record.layer = layer.weakSelf<Layer>();
    // The raw address is the index key and is still needed to erase the record after the layer has
    // gone; the weak pointer above tells whether the layer still exists.
    record.address = &layer;
    record.key = key;
    record.animation = animation;
    // Fixed now, because the transaction that supplies the default may be over by the time the
    // animation is drawn.
    record.duration = animation->duration() > 0 ? animation->duration() : Transaction::animationDuration();
    resolveTiming(record, now);
    // The groups are copied into the record so that the ones told of this animation are exactly
    // the ones told when it stops, even if they have closed by then.
    record.groups = AnimationCompletionGroup::openGroups();
    for (const auto& group : record.groups) group->animationAdded();
    add(std::move(record));
    scheduleNextWake(now);
    postNotes(std::move(notes));
}

void DefaultAnimationEngine::animationRemoved(Layer& layer, const std::string& key,
                                              const std::shared_ptr<Animation>& animation) {
    const auto record = find(layer, key, animation.get());
    if (record == records_.end()) return;
    Notes notes;
    if (!record->stopped) stop(*record, false, notes);
    erase(record);
    postNotes(std::move(notes));
}

void DefaultAnimationEngine::animationTimingChanged(Layer& layer, const std::string& key,
                                                    const std::shared_ptr<Animation>& animation) {
    const auto record = find(layer, key, animation.get());
    if (record == records_.end() || record->stopped) return;
    const double now = currentMediaTime();
    // The simple duration chosen on adding is kept. With a begin time of 0 the run counts from now
    // again, but started is not reset, so the delegate does not hear a second start.
    resolveTiming(*record, now);
    scheduleNextWake(now);
}

// Forwards the animation ends when its local time reaches the end of its
// active duration, backwards when it gets back to 0; held, never.
void DefaultAnimationEngine::resolveTiming(Record& record, double now) {
    const Animation& animation = *record.animation;
    record.begin = animation.beginTime() > 0 ? animation.beginTime() : now;
    const double active = animation.activeDuration(record.duration);
    const double speed = animation.speed();
    // With begin 10, active duration 2, offset 0.5 and speed 2, the end is 10 + 1.5 / 2 = 10.75.
    // An offset past the active duration would give a negative length, so it is raised to 0 and
    // the animation ends as it begins. An endless run gives an infinite end.
    if (speed > 0) record.end = record.begin + std::max(active - animation.timeOffset(), 0.0) / speed;
    else if (speed < 0) record.end = record.begin + std::max(animation.timeOffset(), 0.0) / -speed;
    else record.end = std::numeric_limits<double>::infinity();
}

void DefaultAnimationEngine::applyAnimations(const Layer& model, Layer& presentation) {
    const double now = currentMediaTime();
    // The order matters: each animation writes into the same presentation, so a later one can read
    // an earlier one's result as its current value.
    for (const auto& name : model.animationKeys()) {
        const auto animation = model.animationForKey(name);
        const auto record = find(model, name, animation.get());
        // Stopped records are not skipped, since an animation kept after its end still shows its
        // fill value through simpleTime.
        if (record == records_.end()) continue;
        // Must agree with resolveTiming: with the numbers used there, time 10.75 gives 0.75 * 2 +
        // 0.5 = 2, the active duration.
        const double local = (now - record->begin) * animation->speed() + animation->timeOffset();
        if (const auto time = animation->simpleTime(local, record->duration))
            animation->applyAt(presentation, *time, record->duration);
    }
}

std::size_t DefaultAnimationEngine::runningAnimationCount() const {
    return std::size_t(std::count_if(records_.begin(), records_.end(), [](const Record& r) { return !r.stopped; }));
}

DefaultAnimationEngine::Records::iterator DefaultAnimationEngine::find(const Layer& layer, const std::string& key,
                                                                       const Animation* animation) {
    const auto [first, last] = byLayer_.equal_range(&layer);
    for (auto entry = first; entry != last; ++entry) {
        const Record& record = *entry->second;
        // A new layer can be allocated at the address of a dead one; the expired check keeps the
        // old layer's record from matching it.
        if (record.key == key && record.animation.get() == animation && !record.layer.expired()) return entry->second;
    }
    return records_.end();
}

void DefaultAnimationEngine::add(Record record) {
    records_.push_back(std::move(record));
    // The index stores iterators into records_, so that container must keep them valid while other
    // records come and go.
    const auto added = std::prev(records_.end());
    byLayer_.emplace(added->address, added);
}

DefaultAnimationEngine::Records::iterator DefaultAnimationEngine::erase(Records::iterator record) {
    // The index entry goes first, while the record it points to and the address used for the
    // lookup still exist.
    const auto [first, last] = byLayer_.equal_range(record->address);
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second == record) {
            byLayer_.erase(entry);
            break;
        }
    }
    return records_.erase(record);
}

void DefaultAnimationEngine::eraseIf(const std::function<bool(Record&)>& remove) {
    // erase returns the iterator after the removed record, so the loop header has no step of its
    // own.
    for (auto record = records_.begin(); record != records_.end();)
        record = remove(*record) ? erase(record) : std::next(record);
}

// Only marks the record and queues the report; the caller decides when notes run. The note owns
// the animation and the groups, so it can still be delivered after the record is erased.
void DefaultAnimationEngine::stop(Record& record, bool finished, Notes& notes) {
    record.stopped = true;
    notes.push_back([animation = record.animation, groups = record.groups, finished] {
        if (const auto delegate = animation->delegate().lock()) delegate->animationDidStop(*animation, finished);
        // Innermost first: a nested transaction or block completes before the one around it.
        for (auto it = groups.rbegin(); it != groups.rend(); ++it) (*it)->animationStopped(finished);
    });
}

void DefaultAnimationEngine::postNotes(Notes notes) {
    if (notes.empty()) return;
    // Delegates and completions run on a later turn, not in the middle of the layer change that
    // caused the report.
    foundation::RunLoop::main().post([notes = std::move(notes)] {
        for (const auto& note : notes) note();
    });
}

// ---- The ticker

void DefaultAnimationEngine::tick() {
    // A delegate or completion called below may release the last outside reference to the engine;
    // this one keeps it alive until the tick returns.
    const auto self = shared_from_this();
    const double now = currentMediaTime();
    Notes notes;

    // Animations whose layer went away, or that left their layer behind the engine's back.
    eraseIf([&](Record& record) {
        const auto layer = record.layer.lock();
        if (layer && layer->animationForKey(record.key) == record.animation) return false;
        // Reported as cut short, while a record kept after its end leaves without a second report.
        if (!record.stopped) stop(record, false, notes);
        return true;
    });

    // The last frame is drawn before the animations that end now leave their layers.
    drawFrames();

    // Starts are noted before ends, so an animation whose whole run fell between two ticks still
    // reports its start first.
    for (auto& record : records_) {
        if (record.stopped || record.started || now < record.begin - kTimeTolerance) continue;
        record.started = true;
        notes.push_back([animation = record.animation] {
            if (const auto delegate = animation->delegate().lock()) delegate->animationDidStart(*animation);
        });
    }
    eraseIf([&](Record& record) {
        if (record.stopped || now < record.end - kTimeTolerance) return false;
        stop(record, true, notes);
        if (!record.animation->isRemovedOnCompletion()) {
            // It stays and shows its last value from now on: one more frame.
            Layer::noteChangeFromAnyThread();
            return false;
        }
        if (const auto layer = record.layer.lock()) layer->detachAnimation(record.key);
        return true;
    });

    // Done before the notes run, because they may add animations, and those calls then compare
    // their own deadlines with an up-to-date alarm.
    scheduleNextWake(now);
    for (const auto& note : notes) note();
}

void DefaultAnimationEngine::drawFrames() {
    std::vector<LayerPtr> layers;
    for (const auto& record : records_) {
        if (record.stopped) continue;
        const auto layer = record.layer.lock();
        // A layer with several animations is listed once, so it is drawn once per tick.
        if (!layer || std::find(layers.begin(), layers.end(), layer) != layers.end()) continue;
        const auto keys = record.animation->animatedKeys();
        if (std::any_of(keys.begin(), keys.end(), [&](const auto& key) { return layer->needsDisplayForKey(key); }))
            layers.push_back(layer);
    }
    // Drawing waits until the walk over records_ is over, so drawing code that adds or removes
    // animations cannot disturb that loop.
    for (const auto& layer : layers) layer->presentationLayer()->displayIfNeeded();
}

void DefaultAnimationEngine::scheduleNextWake(double now) {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& record : records_) {
        if (record.stopped) continue;
        // Every live record asks for another frame, including one still waiting to begin or held
        // at speed 0; a begin or end that comes sooner brings the wake forward.
        next = std::min(next, now + frameInterval);
        if (!record.started) next = std::min(next, record.begin - kTimeTolerance);
        next = std::min(next, record.end - kTimeTolerance);
    }
    // No live record is left, so no alarm is set and ticking rests until an animation is added or
    // retimed.
    if (next == std::numeric_limits<double>::infinity()) return;
    // A begin or end that has already passed means waking now, not at a past time.
    scheduleWake(std::max(next, now));
}

void DefaultAnimationEngine::scheduleWake(double deadline) {
    const auto clock = foundation::Clock::current();
    // An earlier wake on the same clock will recompute the schedule anyway. After a change of
    // clock the old alarm cannot be relied on, so it is replaced.
    if (wakePending_ && wakeClock_ == clock && wakeDeadline_ <= deadline) return;
    if (wakePending_ && wakeClock_) wakeClock_->cancelAlarm(wakeAlarm_);
    wakePending_ = true;
    wakeDeadline_ = deadline;
    wakeClock_ = clock;
    // Cancelling cannot take back a block that the alarm has already posted; its older number
    // makes wake ignore it.
    const std::uint64_t generation = ++wakeGeneration_;
    const std::weak_ptr<DefaultAnimationEngine> weakSelf = weak_from_this();
    wakeAlarm_ = clock->scheduleAlarm(deadline, [weakSelf, generation] {
        foundation::RunLoop::main().post([weakSelf, generation] {
            if (const auto engine = weakSelf.lock()) engine->wake(generation);
        });
    });
}

void DefaultAnimationEngine::wake(std::uint64_t generation) {
    if (generation != wakeGeneration_) return;
    // Cleared before the tick, or scheduleWake would take the alarm that just fired for a pending
    // earlier one and set no new alarm.
    wakePending_ = false;
    tick();
}

} // namespace ui
