/*
 * Checks which events a control sends for a touch sequence, how targets are registered and
 * removed, how its state bits combine, and where an action without a target ends up. Touches go in
 * through the window, either synthesized as whole gestures or sent phase by phase, and come out as
 * names in a log. The fixture's one control is shared by all gesture cases of a test, so a case
 * has to undo what it changes before the next one runs.
 */
#include "Platform/UI/Controls/Control.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using graphics::Point;
using graphics::Rect;
using ui::Control;
using ui::TouchPhase;

namespace {

using Log = std::vector<std::string>;

// Members are public because the gesture lambdas reach them through a `ControlTest&`, which
// protected access from the derived test class wouldn't allow. They are built in order of
// declaration: application and clock before the window, the window before `touches`.
class ControlTest : public ::testing::Test {
public:
    ControlTest() {
        window->makeKeyAndVisible();
        window->addSubview(root);
        root->addSubview(control);
    }

    // Notes every touch event of `control`, runs of one event once.
    void recordEvents() {
        const std::pair<unsigned, const char*> names[] = {
            {ui::ControlEventTouchDown, "down"},
            {ui::ControlEventTouchDownRepeat, "repeat"},
            {ui::ControlEventTouchDragInside, "drag inside"},
            {ui::ControlEventTouchDragOutside, "drag outside"},
            {ui::ControlEventTouchDragEnter, "enter"},
            {ui::ControlEventTouchDragExit, "exit"},
            {ui::ControlEventTouchUpInside, "up inside"},
            {ui::ControlEventTouchUpOutside, "up outside"},
            {ui::ControlEventTouchCancel, "cancel"},
        };
        for (const auto& [event, name] : names) {
            // The name is copied into the closure because the handler runs long after this loop
            // and its table are gone.
            control->addTarget(nullptr, ui::Selector::block([this, name = std::string(name)](const auto&, const auto&) {
                                   // The number of moves in a synthesized drag doesn't matter this
                                   // way: five "drag inside" in a row leave one entry.
                                   if (log.empty() || log.back() != name) log.push_back(name);
                               }),
                               event);
        }
    }

    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    Log log;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    std::shared_ptr<ui::View> root = std::make_shared<ui::View>(Rect{0, 0, 320, 480});
    // Bounds reach y 150; the tolerance reaches y 220.
    std::shared_ptr<Control> control = std::make_shared<Control>(Rect{100, 100, 100, 50});
    ui::TouchSynthesis touches{window};
};

// A view whose class understands `act`, noting who received it.
class Handler : public ui::View {
public:
    Handler(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    void act(const std::shared_ptr<Control>& sender) { log_.push_back(name_ + (sender ? " from a control" : "")); }

private:
    std::string name_;
    Log& log_;
};

// Can hold first responder status but has no `act`, so an action that starts here has to move on
// to its superview.
class Field : public ui::View {
public:
    bool canBecomeFirstResponder() const override { return true; }
};

} // namespace

TEST_F(ControlTest, TouchEventsOfEachGesture) {
    struct Case {
        std::string name;
        std::function<void(ControlTest&)> gesture;
        Log events;
    };
    const Point inside{150, 125};
    const std::vector<Case> cases = {
        {"tap", [&](ControlTest& t) { t.touches.tap(inside); }, {"down", "up inside"}},
        {"drag within the tolerance",
         [&](ControlTest& t) {
             // y 215 is below the bounds but within the tolerance, so the touch still counts as
             // inside and ends with "up inside".
             t.touches.drag(inside, {150, 215}, 600);
         },
         {"down", "drag inside", "up inside"}},
        {"drag out",
         [&](ControlTest& t) {
             t.touches.drag(inside, {150, 240}, 600);
         },
         {"down", "drag inside", "exit", "drag outside", "up outside"}},
        {"out and back in",
         [&](ControlTest& t) {
             t.window->sendTouches({{1, TouchPhase::Began, inside}});
             // Crossing the limit gives just "exit"; "drag outside" needs the second move out
             // there. Coming back likewise gives "enter" without "drag inside".
             t.window->sendTouches({{1, TouchPhase::Moved, {150, 300}}});
             EXPECT_FALSE(t.control->isHighlighted());
             EXPECT_FALSE(t.control->isTouchInside());
             t.window->sendTouches({{1, TouchPhase::Moved, {150, 310}}});
             t.window->sendTouches({{1, TouchPhase::Moved, {150, 130}}});
             EXPECT_TRUE(t.control->isHighlighted());
             t.window->sendTouches({{1, TouchPhase::Ended, {150, 130}}});
         },
         {"down", "exit", "drag outside", "enter", "up inside"}},
        {"cancelled touch",
         [&](ControlTest& t) {
             t.window->sendTouches({{1, TouchPhase::Began, inside}});
             EXPECT_TRUE(t.control->isHighlighted());
             EXPECT_TRUE(t.control->isTracking());
             t.window->sendTouches({{1, TouchPhase::Cancelled, inside}});
         },
         {"down", "cancel"}},
        {"double tap",
         [&](ControlTest& t) { t.touches.doubleTap(inside); },
         {"down", "up inside", "down", "repeat", "up inside"}},
        {"drag taken by a pan of the superview",
         [&](ControlTest& t) {
             // The drag ends at y 200, still within the tolerance, so the "cancel" comes from the
             // pan taking the touch and not from leaving the control.
             const auto pan = std::make_shared<ui::PanGestureRecognizer>();
             t.root->addGestureRecognizer(pan);
             t.touches.drag(inside, {150, 200}, 300);
             t.root->removeGestureRecognizer(pan);
         },
         {"down", "drag inside", "cancel"}},
        {"tap on a disabled control",
         [&](ControlTest& t) {
             // Enabled again below, since later users of the shared control would otherwise get no
             // events.
             t.control->setEnabled(false);
             t.touches.tap(inside);
             EXPECT_EQ(t.control->state(), ui::ControlStateDisabled);
             t.control->setEnabled(true);
         },
         {}},
    };
    recordEvents();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        c.gesture(*this);
        EXPECT_EQ(log, c.events);
        EXPECT_FALSE(control->isHighlighted());
        EXPECT_FALSE(control->isTracking());
        // Puts time between the cases, so that a first touch isn't taken for a repeat of the tap
        // in the case before.
        clock->advance(1);
    }
}

TEST_F(ControlTest, TargetsAndActions) {
    struct Target : foundation::Object {
        Log log;
        void pressed() { log.push_back("pressed"); }
        void released(const std::shared_ptr<Control>& sender) { log.push_back(sender ? "released" : "no sender"); }
    };
    auto target = std::make_shared<Target>();
    control->addTarget(target, &Target::pressed, ui::ControlEventTouchDown);
    control->addTarget(target, &Target::released, ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside);
    control->addTarget(target, &Target::released, ui::ControlEventTouchCancel);
    // Three registrations of one target still list it once.
    EXPECT_EQ(control->allTargets(), (std::vector<foundation::ObjectPtr>{target}));
    EXPECT_EQ(control->allControlEvents(), ui::ControlEventTouchDown | ui::ControlEventTouchUpInside |
                                               ui::ControlEventTouchUpOutside | ui::ControlEventTouchCancel);
    EXPECT_EQ(control->actionsForTarget(target, ui::ControlEventTouchCancel),
              (std::vector<ui::Selector>{&Target::released}));

    // Takes one event out of a registration made for two; "up inside" must go on working.
    control->removeTarget(target, ui::Selector(&Target::released), ui::ControlEventTouchUpOutside);
    EXPECT_TRUE(control->actionsForTarget(target, ui::ControlEventTouchUpOutside).empty());
    control->sendActionsForControlEvents(ui::ControlEventTouchUpInside | ui::ControlEventTouchDown |
                                         ui::ControlEventTouchUpOutside);
    // Touch-up-outside was sent too but has no action left, so "released" appears once.
    EXPECT_EQ(target->log, (Log{"pressed", "released"}));

    // Targets are held weakly.
    std::weak_ptr<Target> weak = target;
    // Drops the last owning pointer. The send below then has to pass over the dead target without
    // calling it.
    target.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(control->allTargets().empty());
    control->sendActionsForControlEvents(ui::ControlEventAllEvents);

    // No target and no action match everything, so this clears all registrations for the given
    // events.
    control->removeTarget(nullptr, std::nullopt, ui::ControlEventAllEvents);
    EXPECT_EQ(control->allControlEvents(), 0u);
}

TEST_F(ControlTest, StateCombinesHighlightedDisabledAndSelected) {
    EXPECT_EQ(control->state(), ui::ControlStateNormal);
    control->setSelected(true);
    control->setEnabled(false);
    EXPECT_EQ(control->state(), ui::ControlStateSelected | ui::ControlStateDisabled);
    control->setEnabled(true);
    window->sendTouches({{1, TouchPhase::Began, {150, 125}}});
    EXPECT_EQ(control->state(), ui::ControlStateSelected | ui::ControlStateHighlighted);
    window->sendTouches({{1, TouchPhase::Ended, {150, 125}}});
    EXPECT_EQ(control->state(), ui::ControlStateSelected);
}

TEST_F(ControlTest, UntargetedActionsWalkTheResponderChain) {
    // window ─┬─ screen (Handler) ── control
    //         └─ panel (Handler) ── field
    Log received;
    const auto screen = std::make_shared<Handler>("screen", received);
    const auto panel = std::make_shared<Handler>("panel", received);
    const auto field = std::make_shared<Field>();
    root->removeFromSuperview();
    window->addSubview(screen);
    window->addSubview(panel);
    screen->addSubview(control);
    panel->addSubview(field);
    control->addTarget(nullptr, &Handler::act, ui::ControlEventTouchUpInside);

    // With no first responder the walk starts at the sender.
    control->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(received, (Log{"screen from a control"}));

    // The walk now starts at the field, not at the sender, and reaches the panel although the
    // control sits in the screen.
    ASSERT_TRUE(field->becomeFirstResponder());
    control->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(received.back(), "panel from a control");

    const auto app = ui::Application::shared();
    EXPECT_TRUE(app->sendAction(&Handler::act, nullptr, nullptr, nullptr));
    EXPECT_EQ(received.back(), "panel");
    EXPECT_TRUE(field->resignFirstResponder());
    // With neither a first responder nor a sender the walk has nowhere to start, so nothing is
    // sent.
    EXPECT_FALSE(app->sendAction(&Handler::act, nullptr, nullptr, nullptr));
    // A named target is asked alone: the field has no `act`, and the action isn't passed up to the
    // panel.
    EXPECT_FALSE(app->sendAction(&Handler::act, field, control, nullptr));
    EXPECT_TRUE(app->sendAction(&Handler::act, screen, control, nullptr));
    // Four sends succeeded; the two that returned false added no entry.
    EXPECT_EQ(received.size(), 4u);
}
