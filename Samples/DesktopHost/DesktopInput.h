#pragma once

#include "Platform/Graphics/Point.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/DesktopHost/EventClock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

union SDL_Event;

namespace desktop {

// The mouse and the keyboard of a desktop window as the touches and the
// typing a phone's window gets, through the same Window::sendTouches that
// the kit's synthetic gestures use (ui::TouchSynthesis):
//
// - the left button is one finger: tap, double tap, long press, drag (with
//   its speed, for flings);
// - the wheel pinches about the pointer: two fingers on a horizontal line
//   through it, PinchSpan apart, come closer or go apart by PinchStep a
//   notch, and lift PinchIdle seconds after the last notch;
// - the right button puts two fingers down PinchSpan apart on a horizontal
//   line through the window's middle (where the map turns), so that they
//   stay on the map wherever the pointer is. Held within HoldSlop points of
//   where it went down, the button holds them still, as the debug menu's
//   two fingers held want. Once the pointer goes farther the press is a
//   turn for good: the fingers first turn by TurnStart, past what a tap or
//   a held press allows and past the map's acceptance of a turn (which the
//   map does not follow), then by the whole angle the pointer has swept
//   about the middle since the button went down, up, down or sideways
//   alike, at any distance and however far apart its events (a pointer
//   within TurnDeadZone points of the middle sweeps nothing). They never
//   lift before the button does, so a turn is never read as taps;
// - typed text, backspace and return go to the first responder when it
//   takes typing (ui::KeyInput); a key goes first to the host's shortcuts
//   (setShortcuts) while no responder holds the keyboard, once a press
//   (not at a held key's repeats).
//
// The fingers of a held right button lift no sooner after they came down,
// and the left button's finger no sooner after its last move, on the
// host's clock, than the button was held by the events' own times (the X
// server's when the host lets system events through, else SDL's; see
// EventClock): a busy host that handles the button's going down and up
// together still sees the whole hold, and a drag held still before the
// button goes up does not fling. The left button's finger is stamped with
// those times too, so that a drag's release speed is the pointer's, however
// late a slow frame lets the host handle its last moves or its lift.
//
// Touches and typing go to the application's key window (`window` when
// there is none); the fingers of one gesture stay with the window they
// went down in.
//
// `toPoints` turns the window's mouse coordinates into points. Main thread.
class DesktopInput {
public:
    static constexpr double PinchSpan = 200;
    static constexpr double PinchStep = 1.15;
    static constexpr double PinchIdle = 0.15;
    static constexpr double HoldSlop = 10;
    static constexpr double TurnDeadZone = 20;
    static constexpr double TurnStart = 0.25; // radians

    enum class Button { Left, Right };

    using PointConverter = std::function<graphics::Point(double x, double y)>;
    DesktopInput(std::shared_ptr<ui::Window> window, PointConverter toPoints);
    // The host's own keys: answers whether it took the key.
    using Shortcuts = std::function<bool(const SDL_Event& key)>;
    void setShortcuts(Shortcuts shortcuts) { shortcuts_ = std::move(shortcuts); }

    // Whether the first responder takes typing: keys are text then.
    bool isTyping() const;
    // Whether a responder holds the keyboard focus (typing or not): keys
    // are its then, and none of the host's shortcuts.
    bool holdsKeys() const;
    // Handles a mouse, wheel, key, typing or system event; false for any
    // other, and for a key that neither a shortcut nor the first responder
    // took. A key or typed text lifts the waiting fingers first.
    bool handle(const SDL_Event& event);
    // The mouse, in points; `time` is its event's, on the host's clock.
    void button(Button button, bool down, graphics::Point point, double time);
    void pointerMoved(graphics::Point point, double time);
    void wheel(graphics::Point pointer, double notches);
    // Lifts the fingers whose time has come at `uptime`: a wheel pinch's
    // PinchIdle seconds after its last notch, a held button's once the host
    // has seen the whole hold. The host calls it at every turn of
    // its loop.
    void liftDueFingers(double uptime);
    // Lifts at once the fingers that wait for their time: an event that
    // came after the button went up (a key, a press) is not handled before
    // the touch it follows ends.
    void liftWaitingFingers();

private:
    // The two fingers of a pinch and of a turn.
    static constexpr int kPinchFingers[2] = {2, 3};
    static constexpr int kTurnFingers[2] = {4, 5};

    struct TwoFingers {
        graphics::Point centre;
        double span = PinchSpan;
        double angle = 0;
        double lastMove = 0; // uptime
    };
    struct Turn {
        // About the window's middle, where the map turns.
        TwoFingers fingers;
        // Where the button went down.
        graphics::Point anchor;
        // The angle the pointer swept about the middle since.
        double swept = 0;
        // When they came down: on the host's clock, and the event's time.
        double downUptime = 0;
        double downTime = 0;
        // Whether the pointer has stayed within HoldSlop of the anchor.
        bool holding = true;
        // The pointer's angle about the middle, when last outside the dead zone.
        std::optional<double> pointerAngle;
        // When the fingers lift, once the button is up (host's clock).
        std::optional<double> liftAt;
    };

    void finger(ui::TouchPhase phase, graphics::Point point, double time);
    void endFinger(graphics::Point point, double time);
    void liftFinger();
    void beginTurn(graphics::Point point, double time);
    void turn(graphics::Point point);
    void turnFingers(double angle);
    void endTurn(double time);
    void liftTurn();
    void twoFingers(ui::TouchPhase phase, const TwoFingers& fingers, const int (&ids)[2]);
    bool type(const SDL_Event& event);
    double eventTime(const SDL_Event& event);
    void noteSystemEvent(const SDL_Event& event);
    // The step at `time`, on the host's clock.
    void send(const std::vector<ui::TouchInput>& touches, double time);
    std::shared_ptr<ui::Window> keyWindow() const;

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::Window> touchWindow_;
    int fingersOnTouchWindow_ = 0;
    PointConverter toPoints_;
    Shortcuts shortcuts_;
    bool fingerDown_ = false;
    // When the left button's finger last went down or moved: on the host's
    // clock, and its event's time.
    double fingerMovedUptime_ = 0;
    double fingerMovedTime_ = 0;
    // When (host's clock) and where the finger lifts, once the button is
    // up, and the button's event time, which the lift carries.
    struct FingerLift {
        double at = 0;
        double time = 0;
        graphics::Point point;
    };
    std::optional<FingerLift> fingerLift_;
    std::optional<TwoFingers> pinch_;
    std::optional<Turn> turn_;
    // The X server's time of the event SDL hands on next, when it told.
    std::optional<std::uint32_t> serverTime_;
    EventClock serverClock_;
    EventClock sdlClock_;
};

} // namespace desktop
