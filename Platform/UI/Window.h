#pragma once

#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/UI/TraitCollection.h"
#include "Platform/UI/View.h"

#include <memory>

namespace ui {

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

    // The controller whose view fills the window. Setting it is defined
    // with the view controllers.
    const std::shared_ptr<ViewController>& rootViewController() const { return rootViewController_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // The first responder of this window, if any.
    std::shared_ptr<Responder> firstResponder() const { return firstResponder_.lock(); }

    // The application.
    std::shared_ptr<Responder> nextResponder() const override;

    // Lays out every visible window of the application.
    static void layoutVisibleWindows();

    std::string description() const override;

private:
    friend class Responder;
    friend class View;

    void setFirstResponder(std::weak_ptr<Responder> responder) { firstResponder_ = std::move(responder); }
    void registerWithApplication();

    double windowLevel_ = WindowLevelNormal;
    graphics::EdgeInsets deviceSafeAreaInsets_;
    TraitCollection windowTraitCollection_;
    std::shared_ptr<ViewController> rootViewController_;
    std::weak_ptr<Responder> firstResponder_;
};

} // namespace ui
