/*
 * Keeps a recognizer's state, its targets and the touches it follows. A begin asked of setState
 * from Possible is only recorded in pendingState_, while failures and later changes apply at once.
 * stateDidChange then turns to the environment the recognizer has joined, or to settleAlone when
 * there is none. touches_ holds the fingers still followed and seenTouches_ also those already
 * lifted; resetState empties both for the next gesture.
 */
#include "Platform/UI/Gestures/GestureRecognizer.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Gestures/GestureEnvironment.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>

namespace ui {

using State = GestureRecognizerState;

GestureRecognizer::GestureRecognizer() { foundation::assertMainThread(); }

GestureRecognizer::GestureRecognizer(const foundation::ObjectPtr& target, const Selector& action) {
    foundation::assertMainThread();
    addTarget(target, action);
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::setEnabled(bool enabled) {
    foundation::assertMainThread();
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (enabled) return;
    // A gesture under way is cancelled and its targets are told, as they saw it begin. A possible
    // one that follows touches fails without an action.
    if (state_ == State::Began || state_ == State::Changed) {
        state_ = State::Cancelled;
        actionPending_ = true;
    } else if (state_ == State::Possible && !environment_.expired()) {
        state_ = State::Failed;
        pendingState_.reset();
    }
    stateDidChange();
}

std::shared_ptr<View> GestureRecognizer::view() const {
    if (!view_) return nullptr;
    // view_ is a raw pointer, so detachFromView must clear it before the view goes away. Locking
    // gives null rather than throwing when no shared_ptr owns the view.
    return std::static_pointer_cast<View>(view_->weak_from_this().lock());
}

void GestureRecognizer::addTarget(const foundation::ObjectPtr& target, const Selector& action) {
    foundation::assertMainThread();
    // A dead target and an absent one both lock to null; hasTarget tells them apart, so a stale
    // entry is not taken for a duplicate of one without a target.
    for (const auto& entry : targets_)
        if (entry.hasTarget == (target != nullptr) && entry.target.lock() == target && entry.action == action) return;
    targets_.push_back({target, target != nullptr, action});
}

void GestureRecognizer::addAction(std::function<void(GestureRecognizer&)> action) {
    foundation::assertMainThread();
    // The block gets the recognizer from the sender instead of capturing it, which would make the
    // recognizer own itself.
    addTarget(nullptr, Selector::block([action = std::move(action)](const foundation::ObjectPtr& sender,
                                                                    const std::shared_ptr<Event>&) {
                  if (const auto recognizer = std::dynamic_pointer_cast<GestureRecognizer>(sender)) action(*recognizer);
              }));
}

void GestureRecognizer::removeTarget(const foundation::ObjectPtr& target, const std::optional<Selector>& action) {
    foundation::assertMainThread();
    std::erase_if(targets_, [&](const TargetAction& entry) {
        // A null target or a missing action matches every entry, so passing both empties the list,
        // blocks included.
        return (!target || entry.target.lock() == target) && (!action || entry.action == *action);
    });
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    foundation::assertMainThread();
    // Requiring itself would leave a recognizer pending for good, as it would wait on its own
    // Possible state.
    if (other && other.get() != this) failureRequirements_.push_back(other);
}

graphics::Point GestureRecognizer::locationInView(const View* view) const {
    // Once the fingers have lifted, the last centre stands in. It is kept in window coordinates,
    // so another view needs a conversion.
    if (touches_.empty()) {
        const auto window = lastWindow_.lock();
        if (!view || !window || view == window.get()) return lastLocation_;
        return view->convertPointFromView(lastLocation_, window.get());
    }
    // The location is the mean of the touches: (10, 20) and (30, 40) give (20, 30).
    graphics::Point sum;
    for (const auto& touch : touches_) {
        const graphics::Point location = touch->locationInView(view);
        sum.x += location.x;
        sum.y += location.y;
    }
    const auto count = static_cast<double>(touches_.size());
    return {sum.x / count, sum.y / count};
}

void GestureRecognizer::touchesBegan(const TouchList&, const std::shared_ptr<Event>&) {}

void GestureRecognizer::touchesMoved(const TouchList&, const std::shared_ptr<Event>&) {}

void GestureRecognizer::touchesEnded(const TouchList&, const std::shared_ptr<Event>&) {}

void GestureRecognizer::touchesCancelled(const TouchList&, const std::shared_ptr<Event>&) {}

void GestureRecognizer::reset() {}

void GestureRecognizer::setState(GestureRecognizerState state) {
    switch (state_) {
    case State::Possible:
        if (state == State::Began || state == State::Recognized) {
            // state_ stays Possible until arbitrate or settleAlone grants the request.
            pendingState_ = state;
        } else if (state == State::Failed) {
            state_ = State::Failed;
            pendingState_.reset();
        } else {
            // Changed, for example, is dropped while the begin still waits, and nothing settles.
            return;
        }
        break;
    case State::Began:
    case State::Changed:
        // A gesture under way cannot go back to Began or Possible, nor fail; it can only change,
        // end or be cancelled.
        if (state != State::Changed && state != State::Ended && state != State::Cancelled) return;
        state_ = state;
        actionPending_ = true;
        break;
    default:
        // Finished: nothing changes until the reset.
        return;
    }
    stateDidChange();
}

bool GestureRecognizer::canBePreventedByGestureRecognizer(const GestureRecognizer&) const { return true; }

bool GestureRecognizer::isFinished(GestureRecognizerState state) {
    return state == State::Ended || state == State::Cancelled || state == State::Failed;
}

bool GestureRecognizer::acceptsNewTouches() const {
    // A waiting request closes the recognizer to new fingers, so seenTouches_ does not grow before
    // the decision.
    return enabled_ && !pendingState_ &&
           (state_ == State::Possible || state_ == State::Began || state_ == State::Changed);
}

bool GestureRecognizer::delegateAllowsTouch(Touch& touch) {
    const auto delegate = delegate_.lock();
    return !delegate || delegate->gestureRecognizerShouldReceiveTouch(*this, touch);
}

bool GestureRecognizer::delegateAllowsBegin() {
    const auto delegate = delegate_.lock();
    return !delegate || delegate->gestureRecognizerShouldBegin(*this);
}

bool GestureRecognizer::canRecognizeSimultaneouslyWith(GestureRecognizer& other) {
    const auto mine = delegate_.lock();
    // One delegate's consent is enough; the other's is asked only when the first gives none.
    if (mine && mine->gestureRecognizerShouldRecognizeSimultaneouslyWith(*this, other)) return true;
    const auto theirs = other.delegate_.lock();
    return theirs && theirs->gestureRecognizerShouldRecognizeSimultaneouslyWith(other, *this);
}

bool GestureRecognizer::sharesTouchWith(const GestureRecognizer& other) const {
    // Using seenTouches_ keeps two recognizers rivals over a finger that has already lifted.
    return std::ranges::any_of(seenTouches_, [&](const TouchPtr& touch) {
        return std::ranges::find(other.seenTouches_, touch) != other.seenTouches_.end();
    });
}

void GestureRecognizer::addTouch(const TouchPtr& touch) {
    touches_.push_back(touch);
    seenTouches_.push_back(touch);
}

void GestureRecognizer::deliver(TouchPhase phase, const TouchList& touches, const std::shared_ptr<Event>& event) {
    // A recognizer that has failed or ended hears nothing more until resetState, which also drops
    // its touches.
    if (isFinished(state_)) return;
    // Keeps the recognizer alive should an override drop the last reference.
    const auto self = sharedSelf<GestureRecognizer>();
    switch (phase) {
    case TouchPhase::Began: touchesBegan(touches, event); break;
    case TouchPhase::Moved: touchesMoved(touches, event); break;
    case TouchPhase::Ended: touchesEnded(touches, event); break;
    case TouchPhase::Cancelled: touchesCancelled(touches, event); break;
    case TouchPhase::Stationary: break;
    }
    if (phase != TouchPhase::Ended && phase != TouchPhase::Cancelled) return;
    // Taken while the lifting touches still count, so an action sent after the last lift has a
    // location. The list must not be empty, as its first touch gives the window.
    lastLocation_ = locationInView(nullptr);
    lastWindow_ = touches.front()->window();
    std::erase_if(touches_, [&](const TouchPtr& touch) { return std::ranges::find(touches, touch) != touches.end(); });
}

void GestureRecognizer::sendActions() {
    const auto self = sharedSelf<GestureRecognizer>();
    // Actions may add or remove targets, so the loop walks a copy; an entry removed midway is
    // still called in this round.
    const auto targets = targets_;
    for (const auto& entry : targets) {
        const auto target = entry.target.lock();
        if (entry.hasTarget && !target) continue;
        entry.action.perform(target.get(), self, nullptr);
    }
}

void GestureRecognizer::resetState() {
    state_ = State::Possible;
    pendingState_.reset();
    actionPending_ = false;
    touches_.clear();
    seenTouches_.clear();
    // Dropped before the reset() override runs, so a state change made there goes to settleAlone.
    environment_.reset();
    reset();
}

void GestureRecognizer::stateDidChange() {
    if (const auto environment = environment_.lock()) {
        environment->recognizerDidChangeState();
    } else {
        settleAlone();
    }
}

void GestureRecognizer::settleAlone() {
    // Without an environment there are no rivals or failure requirements to weigh, so the delegate
    // alone decides.
    if (pendingState_) {
        const State next = *pendingState_;
        pendingState_.reset();
        if (delegateAllowsBegin()) {
            state_ = next;
            actionPending_ = true;
        } else {
            state_ = State::Failed;
        }
    }
    if (actionPending_) {
        actionPending_ = false;
        sendActions();
    }
    if (!isFinished(state_)) return;
    std::weak_ptr<GestureRecognizer> weak = sharedSelf<GestureRecognizer>();
    // The reset is posted so that the caller can still read the finished state when setState
    // returns. The task holds no strong reference, and does nothing if the recognizer has
    // meanwhile been reset or has joined an environment.
    foundation::RunLoop::main().post([weak] {
        const auto self = weak.lock();
        if (self && isFinished(self->state_) && self->environment_.expired()) self->resetState();
    });
}

void GestureRecognizer::detachFromView() {
    // Cleared first, so view() is already null when the environment resets the recognizer.
    view_ = nullptr;
    if (const auto environment = environment_.lock()) environment->removeRecognizer(*this);
}

} // namespace ui
