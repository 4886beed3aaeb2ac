#pragma once

#include "Platform/Foundation/Object.h"

#include <memory>
#include <vector>

namespace ui {

class Event;
class Touch;
class Window;

using TouchList = std::vector<std::shared_ptr<Touch>>;

// An object in the responder chain: views, windows and view controllers.
// Touches a responder does not handle go to its next responder. The first
// responder (the one that receives keyboard input and untargeted actions)
// is kept per window.
class Responder : public foundation::Object {
public:
    // The next object of the chain; the base has none.
    virtual std::shared_ptr<Responder> nextResponder() const;

    // The base passes each of these to the next responder.
    virtual void touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event);
    virtual void touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& event);
    virtual void touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event);
    virtual void touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event);

    // False unless a subclass says otherwise.
    virtual bool canBecomeFirstResponder() const;
    virtual bool canResignFirstResponder() const;
    // Makes this the first responder of its window, after the current one
    // resigns; false (nothing changes) when it cannot become first
    // responder, has no window or the current one refuses to resign. True
    // when it already is.
    virtual bool becomeFirstResponder();
    // Gives up first-responder status; false when canResignFirstResponder
    // refuses. True when it was not the first responder.
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

protected:
    // The window whose first responder this would be; none in the base.
    virtual Window* responderWindow() const;
};

} // namespace ui
