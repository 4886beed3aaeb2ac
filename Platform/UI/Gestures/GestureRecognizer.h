#pragma once

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Point.h"
#include "Platform/UI/Gestures/GestureRecognizerDelegate.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Views/Responder.h"
#include "Platform/UI/Views/Selector.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class GestureEnvironment;
class View;
class Window;

// The platform's recognizer states. A discrete gesture goes from possible
// to recognized (the same value as ended); a continuous one through began,
// changed … to ended or cancelled; either may fail instead.
enum class GestureRecognizerState {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Cancelled = 4,
    Failed = 5,
    Recognized = Ended,
};

// Turns the touches on its view (and the view's subviews) into a gesture.
// Attached to a view with View::addGestureRecognizer, it sees each touch
// that begins there before the view does; the window's gesture environment
// decides among the recognizers that want to begin: failure requirements
// first, then the delegate, then exclusion (two recognizers that share a
// touch do not recognize together unless a delegate allows it). A
// recognizer that recognizes with cancelsTouchesInView on takes its
// touches away from their views, which get touchesCancelled.
//
// Targets and actions run at every state change but to failed: began,
// changed, ended (recognized) and cancelled. After ending, cancelling or
// failing, a recognizer resets to possible and drops its touches.
//
// Kinds override the touches… members and reset, and move through the
// states with setState. Create with std::make_shared. Main thread only.
class GestureRecognizer : public foundation::Object {
public:
    GestureRecognizer();
    // The platform's initWithTarget:action:; the target is held weakly.
    GestureRecognizer(const foundation::ObjectPtr& target, const Selector& action);
    ~GestureRecognizer() override;

    // As far as the recognizer is allowed to go: a recognizer waiting for
    // another to fail stays possible until then.
    GestureRecognizerState state() const { return state_; }

    // A disabled recognizer receives no touches; disabling one in progress
    // cancels it, a possible one fails.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    std::weak_ptr<GestureRecognizerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) {
        foundation::assertMainThread();
        delegate_ = std::move(delegate);
    }

    // The view the recognizer is attached to; nullptr when none.
    std::shared_ptr<View> view() const;

    // True by default.
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    // False by default. While it is on and the recognizer is possible, the
    // views do not hear of the touches it follows: once it fails they get
    // touchesBegan (and, for a finger that lifted meanwhile, touchesEnded
    // right after); when it recognizes, or another recognizer takes the
    // touches away first, they never hear of them.
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool delays) { delaysTouchesBegan_ = delays; }

    // `action` is sent to `target` (held weakly) with the recognizer as the
    // sender; a target and action already added are not added twice.
    void addTarget(const foundation::ObjectPtr& target, const Selector& action);
    // A block run with the recognizer.
    void addAction(std::function<void(GestureRecognizer&)> action);
    // nullptr: every target; nullopt: every action of the target.
    void removeTarget(const foundation::ObjectPtr& target, const std::optional<Selector>& action);

    // This recognizer may only begin or recognize once `other` has failed;
    // it fails when `other` begins or recognizes. `other` is held weakly.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

    // The centroid of the touches being followed (of the last ones, once
    // they have lifted), in `view`'s coordinates; nullptr: the window's.
    graphics::Point locationInView(const View* view) const;
    // The touches being followed (lifted ones no longer count).
    std::size_t numberOfTouches() const { return touches_.size(); }

    // Touches that began, moved, lifted or were cancelled, among those the
    // recognizer follows. The base does nothing.
    virtual void touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event);
    virtual void touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& event);
    virtual void touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event);
    virtual void touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event);
    // Runs when the recognizer returns to possible: kinds clear their
    // gesture's state here. The base does nothing.
    virtual void reset();

protected:
    // Moves the recognizer on. From possible: began or recognized (which
    // the environment allows or turns into failed), or failed. From began
    // or changed: changed, ended or cancelled. Anything else is ignored.
    void setState(GestureRecognizerState state);
    // The touches being followed, in the order they began.
    const TouchList& touches() const { return touches_; }
    // Whether `preventing`, beginning or recognizing with a touch this
    // recognizer shares, makes it fail (when no delegate lets both
    // recognize). True in the base.
    virtual bool canBePreventedByGestureRecognizer(const GestureRecognizer& preventing) const;

private:
    friend class GestureEnvironment;
    friend class View;

    struct TargetAction {
        std::weak_ptr<foundation::Object> target;
        bool hasTarget;
        Selector action;
    };

    static bool isFinished(GestureRecognizerState state);
    // Whether a touch that begins now may join the recognizer.
    bool acceptsNewTouches() const;
    bool delegateAllowsTouch(Touch& touch);
    bool delegateAllowsBegin();
    bool canRecognizeSimultaneouslyWith(GestureRecognizer& other);
    bool sharesTouchWith(const GestureRecognizer& other) const;
    void addTouch(const TouchPtr& touch);
    // Hands the touches of `phase` to the kind; lifted ones are dropped after.
    void deliver(TouchPhase phase, const TouchList& touches, const std::shared_ptr<Event>& event);
    void sendActions();
    // Back to possible, with no touches and out of the environment.
    void resetState();
    void stateDidChange();
    // Outside any environment (not attached, or driven directly) a change
    // takes effect at once and a finished recognizer resets on the next
    // turn of the run loop.
    void settleAlone();
    void attachToView(View* view) { view_ = view; }
    void detachFromView();

    GestureRecognizerState state_ = GestureRecognizerState::Possible;
    // Began or recognized, waiting for the environment to allow it.
    std::optional<GestureRecognizerState> pendingState_;
    bool actionPending_ = false;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    // Cleared by the view when it goes.
    View* view_ = nullptr;
    std::vector<TargetAction> targets_;
    std::vector<std::weak_ptr<GestureRecognizer>> failureRequirements_;
    TouchList touches_;
    // Every touch since the last reset, lifted ones included.
    TouchList seenTouches_;
    // Where the touches were when the last of them lifted (window
    // coordinates), for the location after that.
    graphics::Point lastLocation_;
    std::weak_ptr<Window> lastWindow_;
    std::weak_ptr<GestureEnvironment> environment_;
};

using GestureRecognizerPtr = std::shared_ptr<GestureRecognizer>;

} // namespace ui
