#pragma once

#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Views/Selector.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

// Control events, in the platform's bit values.
enum ControlEvents : unsigned {
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchDownRepeat = 1u << 1,
    ControlEventTouchDragInside = 1u << 2,
    ControlEventTouchDragOutside = 1u << 3,
    ControlEventTouchDragEnter = 1u << 4,
    ControlEventTouchDragExit = 1u << 5,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventTouchUpOutside = 1u << 7,
    ControlEventTouchCancel = 1u << 8,
    ControlEventValueChanged = 1u << 12,
    ControlEventPrimaryActionTriggered = 1u << 13,
    ControlEventEditingDidBegin = 1u << 16,
    ControlEventEditingChanged = 1u << 17,
    ControlEventEditingDidEnd = 1u << 18,
    ControlEventEditingDidEndOnExit = 1u << 19,
    ControlEventAllTouchEvents = 0x00000FFFu,
    ControlEventAllEditingEvents = 0x000F0000u,
    ControlEventAllEvents = 0xFFFFFFFFu,
};

// Control states, in the platform's bit values (normal is none of them).
enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
};

enum class ControlContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3, Leading = 4, Trailing = 5 };
enum class ControlContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

// The base of buttons, switches and other controls: a view that tracks
// the first finger that touches it and sends control events to the
// targets registered for them.
//
// Tracking: touch-down highlights the control and sends touch down (with
// touch down repeat when the touch is the second or later tap); each
// movement sends drag enter or drag exit when the finger crosses the
// control's bounds grown by TouchInsideTolerance points, else drag inside
// or drag outside, and highlights the control while the finger is inside;
// the lift sends touch up inside or outside, and a cancelled touch sends
// touch cancel. Events are sent only while tracking: beginTrackingWithTouch
// or continueTrackingWithTouch answering false stops them. A disabled
// control takes touches but sends nothing. The touches stay with the
// control (they do not go on up the responder chain).
class Control : public View {
public:
    static constexpr double TouchInsideTolerance = 70;

    Control();
    explicit Control(const graphics::Rect& frame);
    ~Control() override;

    // ---- State
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    // A ControlState combination.
    unsigned state() const;
    bool isTracking() const { return tracking_; }
    // Whether the tracked finger is within the control (with the tolerance).
    bool isTouchInside() const { return touchInside_; }

    ControlContentHorizontalAlignment contentHorizontalAlignment() const { return contentHorizontalAlignment_; }
    void setContentHorizontalAlignment(ControlContentHorizontalAlignment alignment) {
        contentHorizontalAlignment_ = alignment;
    }
    ControlContentVerticalAlignment contentVerticalAlignment() const { return contentVerticalAlignment_; }
    void setContentVerticalAlignment(ControlContentVerticalAlignment alignment) {
        contentVerticalAlignment_ = alignment;
    }

    // ---- Targets and actions
    // Sends `action` to `target` (held weakly; nullptr: along the responder
    // chain) for the events of `controlEvents` (a ControlEvents
    // combination). Adding a target and action again adds the events to
    // the ones they have.
    void addTarget(const foundation::ObjectPtr& target, const Selector& action, unsigned controlEvents);
    // Takes `controlEvents` from the matching pairs, and drops pairs left
    // with no events. nullptr: every target; nullopt: every action.
    void removeTarget(const foundation::ObjectPtr& target, const std::optional<Selector>& action,
                      unsigned controlEvents);
    // In the order added, each once; nullptr for actions without a target.
    std::vector<foundation::ObjectPtr> allTargets() const;
    // The events some pair is registered for.
    unsigned allControlEvents() const;
    // The actions of `target` (nullptr: of pairs without one) registered
    // for `controlEvent`.
    std::vector<Selector> actionsForTarget(const foundation::ObjectPtr& target, unsigned controlEvent) const;
    // Sends the actions of every pair registered for one of `controlEvents`,
    // in the order the pairs were added.
    void sendActionsForControlEvents(unsigned controlEvents);
    // Sends one action through the application (Application::sendAction).
    virtual void sendAction(const Selector& action, const foundation::ObjectPtr& target,
                            const std::shared_ptr<Event>& event);

    // ---- Tracking, for subclasses
    // The finger touched down; false: no events for this touch. True in the base.
    virtual bool beginTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event);
    // The finger moved; false stops tracking. True in the base.
    virtual bool continueTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event);
    // The finger lifted while tracking.
    virtual void endTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event);
    // The touch was cancelled while tracking.
    virtual void cancelTrackingWithEvent(const std::shared_ptr<Event>& event);

    void touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event) override;

private:
    struct TargetAction {
        std::weak_ptr<foundation::Object> target;
        bool hasTarget;
        Selector action;
        unsigned events;
    };

    void sendActionsForEvents(unsigned events, const std::shared_ptr<Event>& event);
    bool isInside(const Touch& touch) const;
    // The tracked touch, when it is among `touches`.
    TouchPtr trackedTouchIn(const TouchList& touches) const;
    void stopTracking();

    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    ControlContentHorizontalAlignment contentHorizontalAlignment_ = ControlContentHorizontalAlignment::Center;
    ControlContentVerticalAlignment contentVerticalAlignment_ = ControlContentVerticalAlignment::Center;
    std::vector<TargetAction> targets_;
    TouchPtr trackedTouch_;
};

} // namespace ui
