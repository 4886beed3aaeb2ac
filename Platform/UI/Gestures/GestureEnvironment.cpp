/*
 * Routes each batch of finger inputs to gesture recognizers first and to views second. sendTouches
 * updates the touch map, hit-tests new touches, lets recognizers join, delivers phase by phase and
 * finally drops lifted touches. A recognizer's wish to begin is stored as pending; settle decides
 * it through arbitrate and begin, sends actions and resets finished participants. The flags
 * delivering_, settling_ and needsSettle_ keep calls made from inside handlers from nesting that
 * work, and lastEvent_ lets a decision made between deliveries still reach the views.
 */
#include "Platform/UI/Gestures/GestureEnvironment.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Gestures/Event.h"
#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace ui {

using State = GestureRecognizerState;

namespace {

void deliverToView(View& view, TouchPhase phase, const TouchList& touches, const std::shared_ptr<Event>& event) {
    switch (phase) {
    case TouchPhase::Began: view.touchesBegan(touches, event); break;
    case TouchPhase::Moved: view.touchesMoved(touches, event); break;
    case TouchPhase::Ended: view.touchesEnded(touches, event); break;
    case TouchPhase::Cancelled: view.touchesCancelled(touches, event); break;
    case TouchPhase::Stationary: break;
    }
}

// The touches grouped by view, views in the order their first touch comes.
std::vector<std::pair<std::shared_ptr<View>, TouchList>> byView(const TouchList& touches) {
    // The shared pointers keep each view alive while its group is delivered, even if a handler for
    // an earlier group takes it out of the hierarchy.
    std::vector<std::pair<std::shared_ptr<View>, TouchList>> groups;
    for (const auto& touch : touches) {
        auto group = std::ranges::find_if(groups, [&](const auto& entry) { return entry.first == touch->view(); });
        if (group == groups.end()) {
            groups.push_back({touch->view(), {}});
            group = std::prev(groups.end());
        }
        group->second.push_back(touch);
    }
    return groups;
}

// When one finger lands and another lifts in the same delivery, recognizers see the landing before
// the lift.
constexpr TouchPhase kDeliveredPhases[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended,
                                           TouchPhase::Cancelled};

} // namespace

GestureEnvironment::GestureEnvironment() = default;

GestureEnvironment::~GestureEnvironment() = default;

void GestureEnvironment::sendTouches(Window& window, const std::vector<TouchInput>& inputs, double now) {
    // Checking comes before any change, so a rejected batch leaves the touches as they were.
    validate(inputs);
    // Keeps the environment alive should a handler release its last owner midway.
    const auto self = shared_from_this();

    // Every finger down takes part; those not named stand still.
    for (const auto& [finger, touch] : touches_) {
        // Done for unnamed fingers too, so their movement reads as zero. A finger moved from (10,
        // 10) to (14, 10) has previous location (10, 10); in a later delivery that does not name
        // it, the previous location becomes (14, 10) as well.
        touch->previousLocation_ = touch->location_;
        touch->phase_ = TouchPhase::Stationary;
    }
    TouchList began;
    for (const auto& input : inputs) {
        if (input.phase == TouchPhase::Began) {
            auto touch = std::make_shared<Touch>(window.sharedSelf<Window>(), nullptr, input.location, now,
                                                 tapCountAt(input.location, now));
            touches_[input.finger] = touch;
            began.push_back(std::move(touch));
            continue;
        }
        const auto& touch = touches_.at(input.finger);
        touch->location_ = input.location;
        touch->phase_ = input.phase;
        touch->timestamp_ = now;
    }
    TouchList all;
    for (const auto& [finger, touch] : touches_) all.push_back(touch);
    const auto event = std::make_shared<Event>(now, std::move(all));
    lastEvent_ = event;

    // Hit-testing takes the event, so it waits until the event holds the whole batch. The view
    // must be set before joinRecognizers, which climbs from it; a touch that hits nothing joins no
    // recognizer.
    for (const auto& touch : began) {
        touch->view_ = window.hitTest(touch->location_, event.get());
        joinRecognizers(touch);
    }
    // Recognizers go before views: one that begins here can mark its touches cancelledInView_, and
    // deliverToViews then skips them.
    for (const TouchPhase phase : kDeliveredPhases) deliverToRecognizers(phase, event);
    deliverToViews(event);

    // Lifted touches leave the map only after delivery, because isDown must still hold for them
    // while recognizers and views get the last phase.
    for (auto entry = touches_.begin(); entry != touches_.end();) {
        const TouchPtr& touch = entry->second;
        if (touch->phase_ != TouchPhase::Ended && touch->phase_ != TouchPhase::Cancelled) {
            ++entry;
            continue;
        }
        // A cancelled touch is no tap, so it neither extends nor replaces the last one.
        if (touch->phase_ == TouchPhase::Ended) lastTap_ = LastTap{touch->location_, now, touch->tapCount_};
        entry = touches_.erase(entry);
    }
    // Only touches still down need the event (for cancelling them later);
    // it would otherwise keep views alive.
    if (touches_.empty()) lastEvent_.reset();
}

void GestureEnvironment::recognizerDidChangeState() {
    // During a delivery the change waits for the settle at the end of deliverToRecognizers.
    if (delivering_) return;
    settle();
    // A recognizer that stopped holding touches back (on a timer) lets them through now.
    if (const auto event = lastEvent_) deliverBeganToViews(event);
}

void GestureEnvironment::removeRecognizer(GestureRecognizer& recognizer) {
    const auto entry = std::ranges::find_if(participants_, [&](const auto& r) { return r.get() == &recognizer; });
    if (entry == participants_.end()) return;
    // Holds the recognizer through its reset, as the erased entry may have been the last
    // reference.
    const auto keep = *entry;
    participants_.erase(entry);
    recognizer.resetState();
    // Recognizers that were waiting for this one to fail can now be decided, since arbitrate
    // counts a non-participant as failed.
    recognizerDidChangeState();
}

void GestureEnvironment::validate(const std::vector<TouchInput>& inputs) const {
    std::set<int> named;
    for (const auto& input : inputs) {
        // Inputs are checked against the fingers down before the batch, so lifting and landing the
        // same finger takes two deliveries.
        if (!named.insert(input.finger).second)
            throw foundation::Exception(foundation::InvalidArgumentException,
                                        "Finger " + std::to_string(input.finger) + " appears twice in one delivery");
        const bool down = touches_.contains(input.finger);
        if (input.phase == TouchPhase::Began && down)
            throw foundation::Exception(foundation::InvalidArgumentException,
                                        "Finger " + std::to_string(input.finger) + " is already down");
        if (input.phase != TouchPhase::Began && !down)
            throw foundation::Exception(foundation::InvalidArgumentException,
                                        "Finger " + std::to_string(input.finger) + " is not down");
    }
}

std::size_t GestureEnvironment::tapCountAt(graphics::Point location, double time) const {
    // The interval runs from the last lift to the new touch-down. Both limits are inclusive: a
    // touch exactly at the maximum interval and distance after a tap of count 1 still gets count
    // 2.
    if (!lastTap_ || time - lastTap_->time > TapGestureRecognizer::MaximumTapInterval) return 1;
    const double distance = std::hypot(location.x - lastTap_->location.x, location.y - lastTap_->location.y);
    return distance > TapGestureRecognizer::MaximumMovement ? 1 : lastTap_->count + 1;
}

void GestureEnvironment::joinRecognizers(const TouchPtr& touch) {
    for (auto view = touch->view(); view; view = view->superview()) {
        // Iterates a copy, because the delegate calls below may add or remove recognizers.
        const auto recognizers = view->gestureRecognizers();
        for (const auto& recognizer : recognizers) {
            // A recognizer that settled outside an environment is reset by a task on the run loop,
            // so it may still be finished when the next touch lands. Resetting it here lets it
            // take that touch.
            if (!isParticipant(*recognizer) && GestureRecognizer::isFinished(recognizer->state_))
                recognizer->resetState();
            if (!recognizer->acceptsNewTouches() || !recognizer->delegateAllowsTouch(*touch)) continue;
            if (!isParticipant(*recognizer)) {
                participants_.push_back(recognizer);
                // From here until its reset, the recognizer's state changes go through this
                // environment instead of settleAlone.
                recognizer->environment_ = weak_from_this();
            }
            recognizer->addTouch(touch);
        }
    }
}

void GestureEnvironment::deliverToRecognizers(TouchPhase phase, const std::shared_ptr<Event>& event) {
    // Holds back settling until the participants have seen this phase, so none is decided before
    // its rivals have had the same touches.
    delivering_ = true;
    // The copy keeps the loop valid when an override takes a recognizer off its view, which erases
    // it from participants_ at once.
    const auto participants = participants_;
    for (const auto& recognizer : participants) {
        TouchList touches;
        for (const auto& touch : recognizer->touches_)
            if (touch->phase_ == phase) touches.push_back(touch);
        if (!touches.empty()) recognizer->deliver(phase, touches, event);
    }
    delivering_ = false;
    settle();
}

void GestureEnvironment::deliverToViews(const std::shared_ptr<Event>& event) {
    // Must come first: a touch freed only by the delivery that lifts it gets its began here and
    // its ended below.
    deliverBeganToViews(event);
    for (const TouchPhase phase : {TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled}) {
        TouchList touches;
        // A view hears of a move or an end only if it had the began and the touch was not taken
        // away since.
        for (const auto& touch : event->allTouches())
            if (touch->phase_ == phase && !touch->cancelledInView_ && touch->deliveredToView_) touches.push_back(touch);
        for (const auto& [view, viewTouches] : byView(touches)) deliverToView(*view, phase, viewTouches, event);
    }
}

void GestureEnvironment::deliverBeganToViews(const std::shared_ptr<Event>& event) {
    TouchList touches;
    for (const auto& touch : event->allTouches()) {
        if (touch->deliveredToView_ || touch->cancelledInView_ || !touch->view_ || !isDown(touch)) continue;
        if (touch->phase_ == TouchPhase::Cancelled || isHeldBack(touch)) continue;
        // Marked before any handler runs, since a handler may change a recognizer's state and lead
        // back here; the same touch must not begin twice.
        touch->deliveredToView_ = true;
        touches.push_back(touch);
    }
    for (const auto& [view, viewTouches] : byView(touches)) view->touchesBegan(viewTouches, event);
}

bool GestureEnvironment::isHeldBack(const TouchPtr& touch) const {
    return std::ranges::any_of(participants_, [&](const auto& recognizer) {
        // A pending recognizer still has state_ Possible, so its touches stay held while its
        // request waits on another recognizer.
        return recognizer->delaysTouchesBegan_ && recognizer->state_ == State::Possible &&
               std::ranges::find(recognizer->seenTouches_, touch) != recognizer->seenTouches_.end();
    });
}

void GestureEnvironment::settle() {
    // A change made by an action or a delegate during settling only asks the outer loop for
    // another round.
    if (settling_) {
        needsSettle_ = true;
        return;
    }
    settling_ = true;
    do {
        needsSettle_ = false;
        // One decision can free another, so passes repeat until none decides anything. If A
        // requires B to fail and comes first, A stays pending, B is then failed, and the next pass
        // decides A. The loops walk copies because delegates and actions may change participants_.
        for (bool decided = true; decided;) {
            decided = false;
            for (const auto& recognizer : std::vector(participants_))
                if (recognizer->pendingState_ && arbitrate(*recognizer)) decided = true;
        }
        for (const auto& recognizer : std::vector(participants_)) {
            if (!recognizer->actionPending_) continue;
            // Cleared before the call, so that a state change made inside the action marks a new
            // send instead of being wiped.
            recognizer->actionPending_ = false;
            recognizer->sendActions();
        }
        for (const auto& recognizer : std::vector(participants_)) {
            // A finished recognizer with an action marked since the loop above must send it first,
            // so its reset waits for the next round.
            if (!GestureRecognizer::isFinished(recognizer->state_) || recognizer->actionPending_) continue;
            std::erase(participants_, recognizer);
            recognizer->resetState();
        }
    } while (needsSettle_);
    settling_ = false;
}

bool GestureEnvironment::arbitrate(GestureRecognizer& recognizer) {
    const auto fail = [&recognizer] {
        recognizer.state_ = State::Failed;
        recognizer.pendingState_.reset();
        return true;
    };
    for (const auto& weak : recognizer.failureRequirements_) {
        const auto other = weak.lock();
        // One that takes no part in these touches counts as failed.
        if (!other || !isParticipant(*other) || other->state_ == State::Failed) continue;
        // False leaves pendingState_ in place, and a later pass asks again.
        if (other->state_ == State::Possible) return false;
        // What remains is a requirement that began, ended, or was cancelled after beginning; it
        // did not fail, so this one does.
        return fail();
    }
    if (!recognizer.delegateAllowsBegin()) return fail();
    for (const auto& other : participants_) {
        if (other.get() == &recognizer) continue;
        // Ended counts as active: such a recognizer stays a participant until settle resets it,
        // and meanwhile blocks rivals for its touches.
        const bool active =
            other->state_ == State::Began || other->state_ == State::Changed || other->state_ == State::Ended;
        if (active && prevents(*other, recognizer)) return fail();
    }
    begin(recognizer);
    return true;
}

void GestureEnvironment::begin(GestureRecognizer& recognizer) {
    // The pending state is read unchecked, so callers must make sure there is one; settle tests it
    // before arbitrating.
    recognizer.state_ = *recognizer.pendingState_;
    recognizer.pendingState_.reset();
    recognizer.actionPending_ = true;
    for (const auto& other : participants_) {
        // Only recognizers still possible are failed; one that has already begun runs on.
        if (other.get() == &recognizer || other->state_ != State::Possible || !prevents(recognizer, *other)) continue;
        other->state_ = State::Failed;
        other->pendingState_.reset();
    }
    // This also marks touches whose began was held back, so the step below is needed only for
    // recognizers that leave delivered touches with their views.
    if (recognizer.cancelsTouchesInView_) return cancelTouchesInViews(recognizer);
    // What it held back, it keeps.
    if (recognizer.delaysTouchesBegan_)
        for (const auto& touch : recognizer.seenTouches_)
            if (!touch->deliveredToView_) touch->cancelledInView_ = true;
}

void GestureEnvironment::cancelTouchesInViews(GestureRecognizer& recognizer) {
    TouchList cancelled;
    for (const auto& touch : recognizer.seenTouches_) {
        if (!isDown(touch) || touch->cancelledInView_) continue;
        // Marked before the views are told, so a nested call cannot cancel the same touch twice. A
        // touch whose began was not delivered is marked without a word to its view.
        touch->cancelledInView_ = true;
        if (touch->deliveredToView_ && touch->view_) cancelled.push_back(touch);
    }
    for (const auto& [view, touches] : byView(cancelled)) view->touchesCancelled(touches, lastEvent_);
}

// The last test asks the one to be prevented, so the relation need not hold both ways: A may
// prevent B while B cannot prevent A.
bool GestureEnvironment::prevents(GestureRecognizer& recognizer, GestureRecognizer& other) {
    return recognizer.sharesTouchWith(other) && !recognizer.canRecognizeSimultaneouslyWith(other) &&
           other.canBePreventedByGestureRecognizer(recognizer);
}

bool GestureEnvironment::isParticipant(const GestureRecognizer& recognizer) const {
    return std::ranges::any_of(participants_, [&](const auto& r) { return r.get() == &recognizer; });
}

bool GestureEnvironment::isDown(const TouchPtr& touch) const {
    // Compares touch objects rather than finger numbers, so an old touch is not taken for a new
    // one by the same finger.
    return std::ranges::any_of(touches_, [&](const auto& entry) { return entry.second == touch; });
}

} // namespace ui
