/*
 * Decides when a window's keyboard moves and announces the move. update() compares the kind of
 * first responder with the current state and calls move() only when they differ. move() posts the
 * will-notifications at once and schedules the did-pair under this object, so that a later move or
 * the destructor can cancel it. Live holds are counted and block update() until the last one ends.
 */
#include "Platform/UI/Text/Keyboard.h"

#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Text/KeyInput.h"
#include "Platform/UI/Views/Window.h"

#include <any>

namespace ui {

namespace {

double keyboardHeight = Keyboard::DefaultHeight;

const std::string kDidMoveSelector = "keyboardDidMove";

void postKeyboardNotifications(const char* changeName, const char* name,
                               const std::map<std::string, std::any>& userInfo) {
    const auto center = foundation::NotificationCenter::defaultCenter();
    center->post(changeName, nullptr, userInfo);
    center->post(name, nullptr, userInfo);
}

} // namespace

double Keyboard::height() { return keyboardHeight; }

void Keyboard::setHeight(double height) { keyboardHeight = height; }

graphics::Rect Keyboard::shownFrame() {
    const graphics::Rect screen = graphics::Screen::main()->bounds();
    // On a screen 800 points high starting at 0, a height of 291 puts the top at 509; hidden, it
    // is at 800.
    return {screen.minX(), screen.maxY() - keyboardHeight, screen.width(), keyboardHeight};
}

graphics::Rect Keyboard::hiddenFrame() {
    const graphics::Rect screen = graphics::Screen::main()->bounds();
    return {screen.minX(), screen.maxY(), screen.width(), keyboardHeight};
}

Keyboard::Keyboard(Window& window) : window_(window), frame_(hiddenFrame()) {}

Keyboard::~Keyboard() { foundation::DelayedPerform::cancelPreviousPerformRequests(this); }

void Keyboard::update() {
    if (holds_ > 0) return;
    // Without a first responder the cast gets a null pointer and yields null, so the keyboard goes
    // down.
    const bool wanted = dynamic_cast<const KeyInput*>(window_.firstResponder().get()) != nullptr;
    if (wanted != visible_) move(wanted);
}

void Keyboard::move(bool visible) {
    foundation::DelayedPerform::cancelPreviousPerformRequests(this);
    const graphics::Rect begin = frame_;
    // State changes before anything is posted, so an observer that asks isVisible() or frame(), or
    // triggers update(), meets the new state.
    visible_ = visible;
    frame_ = visible ? shownFrame() : hiddenFrame();
    const std::map<std::string, std::any> userInfo{
        {"UIKeyboardFrameBeginUserInfoKey", begin},
        {"UIKeyboardFrameEndUserInfoKey", frame_},
        {"UIKeyboardAnimationDurationUserInfoKey", AnimationDuration},
        {"UIKeyboardAnimationCurveUserInfoKey", AnimationCurve},
        {"UIKeyboardIsLocalUserInfoKey", true},
    };
    postKeyboardNotifications("UIKeyboardWillChangeFrameNotification",
                              visible ? "UIKeyboardWillShowNotification" : "UIKeyboardWillHideNotification", userInfo);
    foundation::DelayedPerform::perform(this, kDidMoveSelector, AnimationDuration, [visible, userInfo] {
        postKeyboardNotifications("UIKeyboardDidChangeFrameNotification",
                                  visible ? "UIKeyboardDidShowNotification" : "UIKeyboardDidHideNotification",
                                  userInfo);
    });
}

Keyboard::Hold::Hold(std::shared_ptr<Window> window) : window_(std::move(window)) {
    if (window_) ++window_->keyboard().holds_;
}

Keyboard::Hold::~Hold() {
    if (!window_) return;
    Keyboard& keyboard = window_->keyboard();
    // Holds may nest: with two alive, ending the first leaves the count at 1 and nothing moves.
    if (--keyboard.holds_ == 0) keyboard.update();
}

} // namespace ui
