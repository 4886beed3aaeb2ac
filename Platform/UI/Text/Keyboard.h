#pragma once

#include "Platform/Foundation/Notification.h"
#include "Platform/Graphics/Rect.h"

#include <any>
#include <map>
#include <memory>
#include <string>

namespace ui {

class Window;

// The on-screen keyboard of a window: up while the window's first
// responder takes typing (a KeyInput), down otherwise. Focus moving from one
// input to another leaves it up.
//
// Each move posts, on the default notification center with no object,
// "UIKeyboardWillChangeFrameNotification" then "UIKeyboardWillShowNotification"
// (or "UIKeyboardWillHideNotification") at once, and AnimationDuration
// seconds later on the clock "UIKeyboardDidChangeFrameNotification" then
// "UIKeyboardDidShowNotification" (or "UIKeyboardDidHideNotification"). A
// move that starts before the previous one ended drops that one's did-*
// notifications and starts from its end frame. The userInfo of all of
// them holds:
//   "UIKeyboardFrameBeginUserInfoKey", "UIKeyboardFrameEndUserInfoKey":
//       graphics::Rect in screen coordinates (down: just below the main
//       screen; up: the bottom of the screen, height() high);
//   "UIKeyboardAnimationDurationUserInfoKey": double, AnimationDuration;
//   "UIKeyboardAnimationCurveUserInfoKey": int, AnimationCurve;
//   "UIKeyboardIsLocalUserInfoKey": bool, true.
class Keyboard {
public:
    static constexpr double AnimationDuration = 0.25;
    // The platform's keyboard curve (not one of the named view curves).
    static constexpr int AnimationCurve = 7;
    static constexpr double DefaultHeight = 291;

    // The keyboard's height in points, a host setting (DefaultHeight unless
    // set); read when the keyboard moves.
    static double height();
    static void setHeight(double height);
    // Where the keyboard is when up and when down, in screen coordinates.
    static graphics::Rect shownFrame();
    static graphics::Rect hiddenFrame();

    // The value at `key` of a keyboard notification's userInfo (the keys and
    // types above); `fallback` when it is missing or of another type.
    template <class T>
    static T userInfoValue(const foundation::Notification& notification, const char* key, T fallback) {
        const auto found = notification.userInfo.find(key);
        if (found == notification.userInfo.end()) return fallback;
        if (const T* value = std::any_cast<T>(&found->second)) return *value;
        return fallback;
    }

    explicit Keyboard(Window& window);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Up, or on its way up.
    bool isVisible() const { return visible_; }
    // The end frame of the last move (hiddenFrame before any).
    graphics::Rect frame() const { return frame_; }

    // Shows or hides the keyboard as the window's first responder asks;
    // nothing while a Hold is alive.
    void update();

    // Holds updates while one responder hands over to another, so that a
    // move between two inputs neither hides nor shows the keyboard and the
    // notifications come after the inputs' own callbacks. The keyboard
    // updates when the last hold on it ends.
    class Hold {
    public:
        explicit Hold(std::shared_ptr<Window> window);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        std::shared_ptr<Window> window_;
    };

private:
    void move(bool visible);

    Window& window_;
    bool visible_ = false;
    graphics::Rect frame_;
    int holds_ = 0;
};

} // namespace ui
