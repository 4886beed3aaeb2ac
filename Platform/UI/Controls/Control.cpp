/*
 * Turns touches into control events and delivers them to registered target and action pairs.
 * touchesBegan adopts one touch, and the later handlers ignore calls that don't include it. They
 * update the highlight, consult the tracking hooks, then pass event bits to sendActionsForEvents,
 * which hands each matching pair to sendAction and so to the shared Application. trackedTouch_
 * says which finger the control follows, while tracking_ says whether that finger still produces
 * events; the first can outlast the second.
 */
#include "Platform/UI/Controls/Control.h"

#include "Platform/UI/Views/Application.h"

#include <algorithm>

namespace ui {

Control::Control() = default;

Control::Control(const graphics::Rect& frame) : View(frame) {}

Control::~Control() = default;

// ---- State

void Control::setEnabled(bool enabled) { enabled_ = enabled; }

void Control::setSelected(bool selected) { selected_ = selected; }

void Control::setHighlighted(bool highlighted) { highlighted_ = highlighted; }

// Combines the flags on each call, so a selected control being pressed gives 1 | 4 = 5.
unsigned Control::state() const {
    unsigned state = ControlStateNormal;
    if (highlighted_) state |= ControlStateHighlighted;
    if (!enabled_) state |= ControlStateDisabled;
    if (selected_) state |= ControlStateSelected;
    return state;
}

// ---- Targets and actions

void Control::addTarget(const foundation::ObjectPtr& target, const Selector& action, unsigned controlEvents) {
    for (auto& entry : targets_) {
        // A dead target and an absent one both lock to nullptr; comparing hasTarget keeps a pair
        // added without a target from merging into one whose target is gone, which would never be
        // sent.
        if (entry.hasTarget == (target != nullptr) && entry.target.lock() == target && entry.action == action) {
            entry.events |= controlEvents;
            return;
        }
    }
    targets_.push_back({target, target != nullptr, action, controlEvents});
}

void Control::removeTarget(const foundation::ObjectPtr& target, const std::optional<Selector>& action,
                           unsigned controlEvents) {
    // Clears bits rather than whole pairs: one registered for touch down and touch up inside
    // (0x41) keeps 0x01 when 0x40 is removed.
    for (auto& entry : targets_)
        if ((!target || entry.target.lock() == target) && (!action || entry.action == *action))
            entry.events &= ~controlEvents;
    std::erase_if(targets_, [](const TargetAction& entry) { return entry.events == 0; });
}

std::vector<foundation::ObjectPtr> Control::allTargets() const {
    std::vector<foundation::ObjectPtr> targets;
    for (const auto& entry : targets_) {
        const auto target = entry.target.lock();
        if (entry.hasTarget && !target) continue;
        if (std::ranges::find(targets, target) == targets.end()) targets.push_back(target);
    }
    return targets;
}

unsigned Control::allControlEvents() const {
    unsigned events = 0;
    for (const auto& entry : targets_) events |= entry.events;
    return events;
}

std::vector<Selector> Control::actionsForTarget(const foundation::ObjectPtr& target, unsigned controlEvent) const {
    std::vector<Selector> actions;
    for (const auto& entry : targets_)
        if (entry.hasTarget == (target != nullptr) && entry.target.lock() == target && (entry.events & controlEvent))
            actions.push_back(entry.action);
    return actions;
}

void Control::sendActionsForControlEvents(unsigned controlEvents) { sendActionsForEvents(controlEvents, nullptr); }

void Control::sendAction(const Selector& action, const foundation::ObjectPtr& target,
                         const std::shared_ptr<Event>& event) {
    Application::shared()->sendAction(action, target, sharedSelf<Control>(), event);
}

void Control::sendActionsForEvents(unsigned events, const std::shared_ptr<Event>& event) {
    // The actions may add or remove targets, or release the control.
    const auto self = sharedSelf<Control>();
    // Iterating a copy keeps the loop valid when an action changes targets_. A pair removed by an
    // earlier action is therefore still sent this round, and one added waits for the next event.
    const auto targets = targets_;
    for (const auto& entry : targets) {
        if (!(entry.events & events)) continue;
        // Locked just before sending, so a target released by an earlier action is skipped and
        // this one stays alive through its own call.
        const auto target = entry.target.lock();
        if (entry.hasTarget && !target) continue;
        sendAction(entry.action, target, event);
    }
}

// ---- Tracking

bool Control::beginTrackingWithTouch(const TouchPtr&, const std::shared_ptr<Event>&) { return true; }

bool Control::continueTrackingWithTouch(const TouchPtr&, const std::shared_ptr<Event>&) { return true; }

void Control::endTrackingWithTouch(const TouchPtr&, const std::shared_ptr<Event>&) {}

void Control::cancelTrackingWithEvent(const std::shared_ptr<Event>&) {}

void Control::touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) {
    // A second finger is ignored until the first one lifts or is cancelled.
    if (trackedTouch_ || touches.empty() || !enabled_) return;
    trackedTouch_ = touches.front();
    touchInside_ = true;
    setHighlighted(true);
    // When the hook refuses, trackedTouch_ stays set: the highlight still follows the finger, but
    // no events are sent.
    tracking_ = beginTrackingWithTouch(trackedTouch_, event);
    if (!tracking_) return;
    unsigned events = ControlEventTouchDown;
    // Both bits go out in one call, so a pair registered for both gets its action once per touch.
    if (trackedTouch_->tapCount() > 1) events |= ControlEventTouchDownRepeat;
    sendActionsForEvents(events, event);
}

void Control::touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& event) {
    const TouchPtr touch = trackedTouchIn(touches);
    if (!touch) return;
    // The previous value is needed to tell a crossing from a drag: outside to inside is drag
    // enter, inside to inside is drag inside.
    const bool wasInside = touchInside_;
    touchInside_ = isInside(*touch);
    setHighlighted(touchInside_);
    if (!tracking_) return;
    tracking_ = continueTrackingWithTouch(touch, event);
    if (!tracking_) return;
    if (touchInside_) {
        sendActionsForEvents(wasInside ? ControlEventTouchDragInside : ControlEventTouchDragEnter, event);
    } else {
        sendActionsForEvents(wasInside ? ControlEventTouchDragExit : ControlEventTouchDragOutside, event);
    }
}

void Control::touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) {
    const TouchPtr touch = trackedTouchIn(touches);
    if (!touch) return;
    // Taken from the lift position before the hook runs, because overrides of endTrackingWithTouch
    // may read isTouchInside().
    touchInside_ = isInside(*touch);
    setHighlighted(false);
    if (tracking_) {
        const bool inside = touchInside_;
        endTrackingWithTouch(touch, event);
        sendActionsForEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside, event);
    }
    // Comes last so that the hook and the actions still see the touch's tracking state.
    stopTracking();
}

void Control::touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event) {
    if (!trackedTouchIn(touches)) return;
    setHighlighted(false);
    if (tracking_) {
        cancelTrackingWithEvent(event);
        sendActionsForEvents(ControlEventTouchCancel, event);
    }
    stopTracking();
}

bool Control::isInside(const Touch& touch) const {
    // Negative insets grow the rectangle on each side: a 100 × 40 control accepts touches over 240
    // × 180 points.
    return bounds().insetBy(-TouchInsideTolerance, -TouchInsideTolerance).containsPoint(touch.locationInView(this));
}

TouchPtr Control::trackedTouchIn(const TouchList& touches) const {
    return std::ranges::find(touches, trackedTouch_) != touches.end() ? trackedTouch_ : nullptr;
}

void Control::stopTracking() {
    trackedTouch_.reset();
    tracking_ = false;
    touchInside_ = false;
}

} // namespace ui
