/*
 * Passes touches up the responder chain and moves first-responder status between objects. The
 * status is not stored in the responder but in its window, so taking, giving up and testing it all
 * go through responderWindow. The base returns no window and no next responder: there it can't
 * become first responder, and a touch ends with it.
 */
#include "Platform/UI/Views/Responder.h"

#include "Platform/UI/Views/Window.h"

namespace ui {

std::shared_ptr<Responder> Responder::nextResponder() const { return nullptr; }

void Responder::touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) {
    if (const auto next = nextResponder()) next->touchesBegan(touches, event);
}

void Responder::touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& event) {
    if (const auto next = nextResponder()) next->touchesMoved(touches, event);
}

void Responder::touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) {
    if (const auto next = nextResponder()) next->touchesEnded(touches, event);
}

void Responder::touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event) {
    if (const auto next = nextResponder()) next->touchesCancelled(touches, event);
}

bool Responder::canBecomeFirstResponder() const { return false; }

bool Responder::canResignFirstResponder() const { return true; }

bool Responder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    Window* window = responderWindow();
    if (!window || !canBecomeFirstResponder()) return false;
    // The current holder resigns before the new one is set, so its refusal leaves the window as it
    // was.
    if (const auto current = window->firstResponder())
        if (!current->resignFirstResponder()) return false;
    window->setFirstResponder(sharedSelf<Responder>());
    return true;
}

bool Responder::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (!canResignFirstResponder()) return false;
    // Needs no null check: isFirstResponder is true only with a window.
    responderWindow()->setFirstResponder({});
    return true;
}

bool Responder::isFirstResponder() const {
    const Window* window = responderWindow();
    return window && window->firstResponder().get() == this;
}

Window* Responder::responderWindow() const { return nullptr; }

} // namespace ui
