#include "Samples/DesktopHost/DesktopInput.h"

#include "Classes/MapSurface/OVMapScrollView.h"
#include "Platform/UI/Gestures/PinchGestureRecognizer.h"
#include "Platform/UI/Gestures/RotationGestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Text/KeyInput.h"
#include "Platform/UI/Views/Application.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

namespace desktop {

namespace {

constexpr int kFinger = 1;

// A turn's start begins the rotation, then takes it past the map's
// acceptance; each finger goes twice as far as a tap (or a held press) lets
// it, with a point to spare for the chord being shorter than the arc.
static_assert(DesktopInput::TurnStart / 2 > ui::RotationGestureRecognizer::MinimumRotation);
static_assert(DesktopInput::TurnStart > OVMapScrollView::kRotationAcceptance);
static_assert(DesktopInput::PinchSpan / 2 * DesktopInput::TurnStart >
              2 * ui::TapGestureRecognizer::MaximumMovement + 1);

double uptime() { return foundation::Clock::current()->uptime(); }

double distance(graphics::Point a, graphics::Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

} // namespace

DesktopInput::DesktopInput(std::shared_ptr<ui::Window> window, PointConverter toPoints)
    : window_(std::move(window)), toPoints_(std::move(toPoints)) {}

std::shared_ptr<ui::Window> DesktopInput::keyWindow() const {
    const auto key = ui::Application::shared()->keyWindow();
    return key ? key : window_;
}

bool DesktopInput::isTyping() const {
    return dynamic_cast<ui::KeyInput*>(keyWindow()->firstResponder().get()) != nullptr;
}

bool DesktopInput::holdsKeys() const { return keyWindow()->firstResponder() != nullptr; }

bool DesktopInput::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_SYSWMEVENT: noteSystemEvent(event); return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const double time = eventTime(event);
        if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT) return true;
        button(event.button.button == SDL_BUTTON_LEFT ? Button::Left : Button::Right, event.type == SDL_MOUSEBUTTONDOWN,
               toPoints_(event.button.x, event.button.y), time);
        return true;
    }
    case SDL_MOUSEMOTION: {
        const double time = eventTime(event);
        pointerMoved(toPoints_(event.motion.x, event.motion.y), time);
        return true;
    }
    case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        const double notches = event.wheel.preciseY != 0 ? event.wheel.preciseY : event.wheel.y;
        wheel(toPoints_(x, y), event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches);
        return true;
    }
    case SDL_KEYDOWN:
        liftWaitingFingers();
        // A shortcut acts once a press: a held key's repeats do not toggle
        // what it toggled back and forth.
        if (shortcuts_ && !holdsKeys() && !event.key.repeat && shortcuts_(event)) return true;
        return type(event);
    case SDL_TEXTINPUT: liftWaitingFingers(); return type(event);
    default: return false;
    }
}

// SDL hands on an X event as a system event first, then as its own: the
// pointer's events keep the X server's time for the one that follows.
void DesktopInput::noteSystemEvent([[maybe_unused]] const SDL_Event& event) {
    serverTime_.reset();
#if defined(SDL_VIDEO_DRIVER_X11)
    const SDL_SysWMmsg* message = event.syswm.msg;
    if (!message || message->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = message->msg.x11.event;
    if (x.type == ButtonPress || x.type == ButtonRelease) serverTime_ = static_cast<std::uint32_t>(x.xbutton.time);
    if (x.type == MotionNotify) serverTime_ = static_cast<std::uint32_t>(x.xmotion.time);
#endif
}

double DesktopInput::eventTime(const SDL_Event& event) {
    const double now = uptime();
    if (const auto server = std::exchange(serverTime_, std::nullopt)) return serverClock_.uptimeOf(*server, now);
    return sdlClock_.uptimeOf(event.common.timestamp, now);
}

void DesktopInput::button(Button button, bool down, graphics::Point point, double time) {
    if (button == Button::Left && down != fingerDown_) {
        liftWaitingFingers();
        if (down) return finger(ui::TouchPhase::Began, point, time);
        return endFinger(point, time);
    }
    if (button != Button::Right) return;
    if (down) liftWaitingFingers();
    if (down && !turn_) return beginTurn(point, time);
    if (!down && turn_ && !turn_->liftAt) endTurn(time);
}

void DesktopInput::pointerMoved(graphics::Point point, double time) {
    if (fingerDown_) finger(ui::TouchPhase::Moved, point, time);
    if (turn_ && !turn_->liftAt) turn(point);
}

void DesktopInput::finger(ui::TouchPhase phase, graphics::Point point, double time) {
    fingerDown_ = true;
    fingerMovedUptime_ = uptime();
    fingerMovedTime_ = time;
    send({{kFinger, phase, point}}, time);
}

// The finger lifts no sooner after its last move, on the host's clock, than
// the button went up after it by the events' times: a drag held still
// before the button goes up does not fling, however late it is handled.
void DesktopInput::endFinger(graphics::Point point, double time) {
    fingerDown_ = false;
    fingerLift_ = FingerLift{fingerMovedUptime_ + (time - fingerMovedTime_), time, point};
    if (fingerLift_->at <= uptime()) liftFinger();
}

void DesktopInput::liftFinger() {
    const FingerLift lift = *fingerLift_;
    fingerLift_.reset();
    send({{kFinger, ui::TouchPhase::Ended, lift.point}}, lift.time);
}

// A notch up spreads the fingers (the map comes closer), a notch down
// brings them together.
void DesktopInput::wheel(graphics::Point pointer, double notches) {
    if (notches == 0) return;
    liftWaitingFingers();
    const double now = uptime();
    if (!pinch_) {
        pinch_ = TwoFingers{pointer, PinchSpan, 0, now};
        twoFingers(ui::TouchPhase::Began, *pinch_, kPinchFingers);
        // A pinch counts only what the fingers do once it is recognized: a
        // first move just past the recognizer's threshold spends that, so
        // that the first notch of a burst zooms as much as the others.
        pinch_->span += ui::PinchGestureRecognizer::MinimumDistanceChange + 1;
        twoFingers(ui::TouchPhase::Moved, *pinch_, kPinchFingers);
    }
    pinch_->span *= std::pow(PinchStep, notches);
    pinch_->lastMove = now;
    twoFingers(ui::TouchPhase::Moved, *pinch_, kPinchFingers);
}

void DesktopInput::liftWaitingFingers() {
    if (turn_ && turn_->liftAt) liftTurn();
    if (fingerLift_) liftFinger();
}

void DesktopInput::liftDueFingers(double uptime) {
    if (pinch_ && uptime - pinch_->lastMove >= PinchIdle) {
        twoFingers(ui::TouchPhase::Ended, *pinch_, kPinchFingers);
        pinch_.reset();
    }
    if (turn_ && turn_->liftAt && uptime >= *turn_->liftAt) liftTurn();
    if (fingerLift_ && uptime >= fingerLift_->at) liftFinger();
}

// The fingers straddle the window's middle, where the map turns, on a
// horizontal line.
void DesktopInput::beginTurn(graphics::Point point, double time) {
    const auto window = touchWindow_ ? touchWindow_ : keyWindow();
    Turn turn;
    turn.fingers = TwoFingers{window->bounds().center(), PinchSpan, 0, 0};
    turn.anchor = point;
    turn.downUptime = uptime();
    turn.downTime = time;
    if (distance(point, turn.fingers.centre) >= TurnDeadZone)
        turn.pointerAngle = std::atan2(point.y - turn.fingers.centre.y, point.x - turn.fingers.centre.x);
    turn_ = turn;
    twoFingers(ui::TouchPhase::Began, turn_->fingers, kTurnFingers);
}

// The first move past the hold's slop makes the press a turn: the fingers
// turn by TurnStart in two moves, the first beginning the rotation and the
// second taking it past the map's acceptance, which the map does not follow.
// From then on they turn by what the pointer swept, which the map follows
// move for move.
void DesktopInput::turn(graphics::Point point) {
    Turn& turn = *turn_;
    const graphics::Point middle = turn.fingers.centre;
    if (distance(point, middle) < TurnDeadZone) {
        turn.pointerAngle.reset();
    } else {
        const double angle = std::atan2(point.y - middle.y, point.x - middle.x);
        if (turn.pointerAngle) turn.swept += std::remainder(angle - *turn.pointerAngle, 2 * std::numbers::pi);
        turn.pointerAngle = angle;
    }
    if (turn.holding) {
        if (distance(point, turn.anchor) <= HoldSlop) return;
        turn.holding = false;
        turnFingers(TurnStart / 2);
        turnFingers(TurnStart);
    }
    turnFingers(TurnStart + turn.swept);
}

void DesktopInput::turnFingers(double angle) {
    if (turn_->fingers.angle == angle) return;
    turn_->fingers.angle = angle;
    twoFingers(ui::TouchPhase::Moved, turn_->fingers, kTurnFingers);
}

// Held fingers lift once the host has seen them held as long as the button
// was; turning ones at once.
void DesktopInput::endTurn(double time) {
    const double liftAt = turn_->downUptime + (time - turn_->downTime);
    if (turn_->holding && liftAt > uptime()) {
        turn_->liftAt = liftAt;
        return;
    }
    liftTurn();
}

void DesktopInput::liftTurn() {
    twoFingers(ui::TouchPhase::Ended, turn_->fingers, kTurnFingers);
    turn_.reset();
}

// The two fingers `span` apart about the centre, on a line turned by
// `angle` (clockwise on the screen).
void DesktopInput::twoFingers(ui::TouchPhase phase, const TwoFingers& fingers, const int (&ids)[2]) {
    const double dx = std::cos(fingers.angle) * fingers.span / 2, dy = std::sin(fingers.angle) * fingers.span / 2;
    send({{ids[0], phase, {fingers.centre.x - dx, fingers.centre.y - dy}},
          {ids[1], phase, {fingers.centre.x + dx, fingers.centre.y + dy}}},
         uptime());
}

bool DesktopInput::type(const SDL_Event& event) {
    auto* input = dynamic_cast<ui::KeyInput*>(keyWindow()->firstResponder().get());
    if (!input) return false;
    if (event.type == SDL_TEXTINPUT) {
        input->insertText(event.text.text);
        return true;
    }
    switch (event.key.keysym.sym) {
    case SDLK_BACKSPACE: input->deleteBackward(); return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: input->insertText("\n"); return true;
    default: return false;
    }
}

// A refused step (a finger that SDL reports in a state the window does not
// expect) is reported and dropped: the host lives on.
void DesktopInput::send(const std::vector<ui::TouchInput>& touches, double time) {
    // A gesture stays with the window it began in, even when it brings
    // another window to the front (the debug menu's long press does).
    if (!touchWindow_) touchWindow_ = keyWindow();
    const auto window = touchWindow_;
    try {
        window->sendTouches(touches, time);
    } catch (const foundation::Exception& exception) {
        std::fprintf(stderr, "touch refused: %s\n", exception.what());
    }
    for (const auto& touch : touches) {
        if (touch.phase == ui::TouchPhase::Began) ++fingersOnTouchWindow_;
        if (touch.phase == ui::TouchPhase::Ended || touch.phase == ui::TouchPhase::Cancelled) --fingersOnTouchWindow_;
    }
    if (fingersOnTouchWindow_ <= 0) {
        fingersOnTouchWindow_ = 0;
        touchWindow_.reset();
    }
}

} // namespace desktop
