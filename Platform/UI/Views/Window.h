#pragma once

#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Views/TraitCollection.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class GestureEnvironment;
class Keyboard;
class ViewController;

// Levels of windows: higher levels stand in front.
inline constexpr double WindowLevelNormal = 0;
inline constexpr double WindowLevelStatusBar = 1000;
inline constexpr double WindowLevelAlert = 2000;

// The root of a view tree on the screen. A window is hidden until it is
// made visible; the application keeps the visible ones in level order and
// one key window. The host sets what the device gives a window: its safe
// area insets (44 top and 34 bottom on a notched phone) and its trait
// collection (compact width, regular height and the main screen's scale
// by default).
//
// The run loop lays out every visible window at the end of each main-queue
// turn (and the renderer before it draws), so changes made in a callback
// are laid out before anything is drawn.
class Window : public View {
public:
    // The main screen's bounds.
    Window();
    explicit Window(const graphics::Rect& frame);
    ~Window() override;

    double windowLevel() const { return windowLevel_; }
    void setWindowLevel(double level) { windowLevel_ = level; }

    // Shows the window and makes it the key window.
    void makeKeyAndVisible();
    // Makes this the application's key window (the previous one resigns).
    void makeKeyWindow();
    bool isKeyWindow() const;
    virtual void becomeKeyWindow() {}
    virtual void resignKeyWindow() {}

    // The device's safe-area insets (zero unless the host sets them).
    graphics::EdgeInsets deviceSafeAreaInsets() const { return deviceSafeAreaInsets_; }
    void setDeviceSafeAreaInsets(const graphics::EdgeInsets& insets);
    // The traits the window gives its views.
    TraitCollection windowTraitCollection() const { return windowTraitCollection_; }
    void setWindowTraitCollection(const TraitCollection& traits);

    // The controller whose view fills the window. Setting it puts the
    // controller's view (loaded on the spot) at the back of the window,
    // sized to the window's bounds, and takes the previous root's view (and
    // those of the controllers it presents) out; on a visible window the
    // controllers on screen get their appearance callbacks. Defined with
    // the view controllers, as are the two below.
    const std::shared_ptr<ViewController>& rootViewController() const { return rootViewController_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // A change of the window's size (a rotation), and of its traits when
    // `traits` is given: the root view controller hears
    // willTransitionToTraitCollection (when the traits differ) and
    // viewWillTransitionToSize with a coordinator, and passes them on to its
    // children and the controller it presents; then the window takes the
    // new size and traits and lays out, the coordinator's alongside
    // animations run, and its completions run 0.3 s later on the clock
    // (animated) or at once.
    void transitionToSize(graphics::Size size, std::optional<TraitCollection> traits, bool animated);

    // Delivers one step of the fingers on the window, stamped with the
    // clock's uptime: fingers that begin are hit-tested (the view found
    // keeps the touch for its life) and go, with the others, first to the
    // gesture recognizers of their views and those views' ancestors, then
    // to the views (see GestureEnvironment). Points are in the window's
    // coordinates. Throws foundation::Exception (InvalidArgumentException)
    // for a finger that begins while down, or moves, lifts or is cancelled
    // while not down.
    void sendTouches(const std::vector<TouchInput>& touches);
    // The same, stamped with `timestamp`, the clock's uptime when the
    // device saw the step: a step handled late keeps its time, so that a
    // release speed reads what the finger did rather than when it was
    // handled.
    void sendTouches(const std::vector<TouchInput>& touches, double timestamp);

    // The first responder of this window, if any.
    std::shared_ptr<Responder> firstResponder() const { return firstResponder_.lock(); }
    // Takes the status from `responder` when it is this window's first
    // responder, wherever it is now: a view controller whose view has left
    // the window keeps the status, and finds no window to resign it in.
    void releaseFirstResponder(const Responder& responder);

    // ---- Keyboard
    // The window's on-screen keyboard, up while the first responder takes
    // typing (see Keyboard); made on first use.
    Keyboard& keyboard();

    // The application.
    std::shared_ptr<Responder> nextResponder() const override;

    // Lays out every visible window of the application.
    static void layoutVisibleWindows();

    std::string description() const override;

    // The layer tree a window roots is what the screen shows.
    bool isScreenRootLayer(const Layer& layer) const override;

protected:
    // A window is the root of its tree: it gives the tree the device's
    // safe-area insets and its traits, registers with the application when
    // shown, takes first-responder status from a subtree that leaves it,
    // and lays out every visible window before it is rendered.
    Window* asWindow() const override;
    std::optional<graphics::EdgeInsets> rootSafeAreaInsets() const override;
    std::optional<TraitCollection> rootTraitCollection() const override;
    void didSetHidden(bool wasHidden) override;
    void subtreeWillLeave(View& subtree) override;
    void rootWillRender() override;

private:
    friend class Responder;

    // Also shows or hides the keyboard.
    void setFirstResponder(std::weak_ptr<Responder> responder);
    void registerWithApplication();
    // The window was shown or hidden: the controllers on screen appear or
    // disappear.
    void visibilityDidChange();

    double windowLevel_ = WindowLevelNormal;
    graphics::EdgeInsets deviceSafeAreaInsets_;
    TraitCollection windowTraitCollection_;
    std::shared_ptr<ViewController> rootViewController_;
    std::weak_ptr<Responder> firstResponder_;
    std::shared_ptr<GestureEnvironment> gestureEnvironment_;
    std::unique_ptr<Keyboard> keyboard_;
};

} // namespace ui
