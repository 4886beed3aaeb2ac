#pragma once

#include "Platform/Graphics/Point.h"
#include "Platform/UI/Gestures/Touch.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Event;
class GestureRecognizer;
class Window;

// A window's touches and the gesture recognizers that follow them
// (Window::sendTouches hands everything here). For each delivery: touches
// that begin are hit-tested and join the recognizers of their view and its
// ancestors; the recognizers see each phase (began, moved, ended,
// cancelled) and the environment settles their states after each; then
// the views get the touches that no recognizer took away. A touch that a
// possible recognizer delays (delaysTouchesBegan) begins for its view only
// once no such recognizer holds it back, at a delivery or between them.
//
// Settling: a recognizer that asks to begin or recognize waits while a
// recognizer it requires to fail is still possible, fails when that one
// begins or recognizes, then asks its delegate, then fails when a
// recognizer that shares a touch with it has begun or recognized, neither
// delegate allows both and it can be prevented by that one. Once it
// begins, the possible recognizers it prevents in the same way fail.
// Actions follow; finished recognizers reset.
class GestureEnvironment : public std::enable_shared_from_this<GestureEnvironment> {
public:
    GestureEnvironment();
    ~GestureEnvironment();

    // The touches of one step, at `now` (the clock's uptime). Throws
    // foundation::Exception (InvalidArgumentException) for a finger that
    // begins while down, moves while not down, or appears twice.
    void sendTouches(Window& window, const std::vector<TouchInput>& inputs, double now);

    // A recognizer of this environment changed state outside a delivery (a
    // timer, a setting); settles at once.
    void recognizerDidChangeState();
    // The recognizer leaves (taken off its view) and resets.
    void removeRecognizer(GestureRecognizer& recognizer);

private:
    struct LastTap {
        graphics::Point location;
        double time;
        std::size_t count;
    };

    void validate(const std::vector<TouchInput>& inputs) const;
    std::size_t tapCountAt(graphics::Point location, double time) const;
    void joinRecognizers(const TouchPtr& touch);
    void deliverToRecognizers(TouchPhase phase, const std::shared_ptr<Event>& event);
    void deliverToViews(const std::shared_ptr<Event>& event);
    // touchesBegan for the touches down whose views have not had it, unless
    // a recognizer holds them back or took them away.
    void deliverBeganToViews(const std::shared_ptr<Event>& event);
    bool isHeldBack(const TouchPtr& touch) const;
    void settle();
    // True once the recognizer's pending state is decided.
    bool arbitrate(GestureRecognizer& recognizer);
    void begin(GestureRecognizer& recognizer);
    void cancelTouchesInViews(GestureRecognizer& recognizer);
    // Whether `recognizer`, recognizing, makes `other` fail.
    static bool prevents(GestureRecognizer& recognizer, GestureRecognizer& other);
    bool isParticipant(const GestureRecognizer& recognizer) const;
    bool isDown(const TouchPtr& touch) const;

    // The fingers down (and those lifting in the delivery under way).
    std::map<int, TouchPtr> touches_;
    std::vector<std::shared_ptr<GestureRecognizer>> participants_;
    std::shared_ptr<Event> lastEvent_;
    std::optional<LastTap> lastTap_;
    bool delivering_ = false;
    bool settling_ = false;
    bool needsSettle_ = false;
};

} // namespace ui
