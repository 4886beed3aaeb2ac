#include "Samples/DesktopHost/DesktopInput.h"

#include "Platform/UI/Gestures/PinchGestureRecognizer.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Text/KeyInput.h"
#include "Platform/UI/Views/Application.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

namespace desktop {

namespace {

constexpr int kFinger = 1;
// The two fingers of a pinch and of a turn.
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

bool DesktopInput::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const graphics::Point point = toPoints_(event.button.x, event.button.y);
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (event.button.button == SDL_BUTTON_LEFT && down != fingerDown_)
            finger(down ? ui::TouchPhase::Began : ui::TouchPhase::Ended, point);
        else if (event.button.button == SDL_BUTTON_RIGHT && down && !turn_) beginTurn(point);
        else if (event.button.button == SDL_BUTTON_RIGHT && !down && turn_) {
            twoFingers(ui::TouchPhase::Ended, *turn_, kTurnFingers);
            turn_.reset();
        }
        return true;
    }
    case SDL_MOUSEMOTION: {
        const graphics::Point point = toPoints_(event.motion.x, event.motion.y);
        if (fingerDown_) finger(ui::TouchPhase::Moved, point);
        if (turn_) turn(point);
        return true;
    }
    case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        const double notches = event.wheel.preciseY != 0 ? event.wheel.preciseY : event.wheel.y;
        wheel(toPoints_(x, y), event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches);
        return true;
    }
    case SDL_TEXTINPUT:
    case SDL_KEYDOWN: return type(event);
    default: return false;
    }
}

void DesktopInput::finger(ui::TouchPhase phase, graphics::Point point) {
    fingerDown_ = phase == ui::TouchPhase::Began || phase == ui::TouchPhase::Moved;
    send({{kFinger, phase, point}});
}

// A notch up spreads the fingers (the map comes closer), a notch down
// brings them together.
void DesktopInput::wheel(graphics::Point pointer, double notches) {
    if (notches == 0) return;
    const double now = foundation::Clock::current()->uptime();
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

void DesktopInput::liftIdlePinch(double uptime) {
    if (!pinch_ || uptime - pinch_->lastMove < PinchIdle) return;
    twoFingers(ui::TouchPhase::Ended, *pinch_, kPinchFingers);
    pinch_.reset();
}

void DesktopInput::beginTurn(graphics::Point point) {
    turn_ = TwoFingers{point, PinchSpan, 0, foundation::Clock::current()->uptime()};
    turnStartX_ = point.x;
    twoFingers(ui::TouchPhase::Began, *turn_, kTurnFingers);
}

void DesktopInput::turn(graphics::Point point) {
    turn_->angle = (point.x - turnStartX_) * RadiansPerPoint;
    twoFingers(ui::TouchPhase::Moved, *turn_, kTurnFingers);
}

// The two fingers `span` apart about the centre, on a line turned by
// `angle` (clockwise on the screen).
void DesktopInput::twoFingers(ui::TouchPhase phase, const TwoFingers& fingers, const int (&ids)[2]) {
    const double dx = std::cos(fingers.angle) * fingers.span / 2, dy = std::sin(fingers.angle) * fingers.span / 2;
    send({{ids[0], phase, {fingers.centre.x - dx, fingers.centre.y - dy}},
          {ids[1], phase, {fingers.centre.x + dx, fingers.centre.y + dy}}});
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
void DesktopInput::send(const std::vector<ui::TouchInput>& touches) {
    // A gesture stays with the window it began in, even when it brings
    // another window to the front (the debug menu's long press does).
    if (!touchWindow_) touchWindow_ = keyWindow();
    const auto window = touchWindow_;
    try {
        window->sendTouches(touches);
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
