/*
 * Runs a window as the root of its view tree: it supplies the safe-area insets and traits, and
 * forwards touches to a GestureEnvironment made on first use. Visibility and key status go through
 * the shared Application, whose window list layoutVisibleWindows walks, both from a run-loop
 * observer and before rendering. Each change of first responder passes through setFirstResponder,
 * which also updates the keyboard. The entry points that assert the main thread must be called
 * there.
 */
#include "Platform/UI/Views/Window.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Gestures/GestureEnvironment.h"
#include "Platform/UI/Text/Keyboard.h"
#include "Platform/UI/Views/Application.h"

#include <sstream>

namespace ui {

namespace {

// The static's initializer runs once, so a single observer serves however many windows are built.
void registerLayoutPass() {
    [[maybe_unused]] static const bool registered = [] {
        foundation::RunLoop::main().addTurnObserver([] { Window::layoutVisibleWindows(); });
        return true;
    }();
}

} // namespace

Window::Window() : Window(graphics::Screen::main()->bounds()) {}

Window::Window(const graphics::Rect& frame) : View(frame) {
    foundation::assertMainThread();
    registerLayoutPass();
    setHidden(true);
    // Stored before the update, because rootTraitCollection hands out this field.
    windowTraitCollection_ = {UserInterfaceSizeClass::Compact, UserInterfaceSizeClass::Regular,
                              graphics::Screen::main()->scale()};
    updateTraitCollection();
}

Window::~Window() = default;

void Window::makeKeyAndVisible() {
    foundation::assertMainThread();
    setHidden(false);
    makeKeyWindow();
}

void Window::makeKeyWindow() {
    foundation::assertMainThread();
    const auto application = Application::shared();
    const auto previous = application->keyWindow();
    // A window that is already key returns here, so neither callback runs again.
    if (previous.get() == this) return;
    // Registers here as well, since makeKeyWindow can be called on a window that is still hidden.
    registerWithApplication();
    // The order matters to overrides: the old window's resignKeyWindow runs before the application
    // records the new key window, and becomeKeyWindow runs after, when isKeyWindow can already
    // answer for this one.
    if (previous) previous->resignKeyWindow();
    application->setKeyWindow(sharedSelf<Window>());
    becomeKeyWindow();
}

bool Window::isKeyWindow() const { return Application::shared()->keyWindow().get() == this; }

void Window::setDeviceSafeAreaInsets(const graphics::EdgeInsets& insets) {
    foundation::assertMainThread();
    deviceSafeAreaInsets_ = insets;
    updateSafeAreaInsets();
}

void Window::setWindowTraitCollection(const TraitCollection& traits) {
    foundation::assertMainThread();
    windowTraitCollection_ = traits;
    updateTraitCollection();
}

void Window::sendTouches(const std::vector<TouchInput>& touches) {
    sendTouches(touches, foundation::Clock::current()->uptime());
}

void Window::sendTouches(const std::vector<TouchInput>& touches, double timestamp) {
    foundation::assertMainThread();
    if (!gestureEnvironment_) gestureEnvironment_ = std::make_shared<GestureEnvironment>();
    // Kept through the delivery, whatever the handlers release.
    const auto environment = gestureEnvironment_;
    environment->sendTouches(*this, touches, timestamp);
}

std::shared_ptr<Responder> Window::nextResponder() const { return Application::shared(); }

// ---- Keyboard

Keyboard& Window::keyboard() {
    foundation::assertMainThread();
    if (!keyboard_) keyboard_ = std::make_unique<Keyboard>(*this);
    return *keyboard_;
}

void Window::setFirstResponder(std::weak_ptr<Responder> responder) {
    firstResponder_ = std::move(responder);
    // Going through the accessor creates the keyboard on the first change of responder, even one
    // that clears it.
    keyboard().update();
}

void Window::releaseFirstResponder(const Responder& responder) {
    foundation::assertMainThread();
    // Compares identity, so a responder that has already lost the status cannot clear it from its
    // successor.
    if (firstResponder().get() == &responder) setFirstResponder({});
}

// ---- Keyboard end

void Window::layoutVisibleWindows() {
    foundation::assertMainThread();
    for (const auto& window : Application::shared()->windows()) window->layoutIfNeeded();
}

void Window::registerWithApplication() { Application::shared()->windowDidBecomeVisible(sharedSelf<Window>()); }

Window* Window::asWindow() const { return const_cast<Window*>(this); }

std::optional<graphics::EdgeInsets> Window::rootSafeAreaInsets() const { return deviceSafeAreaInsets_; }

std::optional<TraitCollection> Window::rootTraitCollection() const { return windowTraitCollection_; }

void Window::didSetHidden(bool wasHidden) {
    // Registers whenever the window is visible, even if it was visible before, while
    // visibilityDidChange needs a real change.
    if (!isHidden()) registerWithApplication();
    if (isHidden() != wasHidden) visibilityDidChange();
}

void Window::subtreeWillLeave(View& subtree) {
    // This strong reference keeps the responder alive through its resignation and for the
    // comparison after it.
    const auto responder = firstResponder();
    const auto* view = dynamic_cast<const View*>(responder.get());
    // A responder that is not a View, such as a view controller, gives a null cast and keeps its
    // status here; releaseFirstResponder can take it away.
    if (!view || !view->isDescendantOfView(subtree)) return;
    responder->resignFirstResponder();
    // A responder leaving the window loses the status even when it refuses.
    if (firstResponder() == responder) setFirstResponder({});
}

void Window::rootWillRender() {
    // The run loop lays out every window before the screen is drawn.
    layoutVisibleWindows();
}

// Matches by address, so a sublayer of the window's layer gives false.
bool Window::isScreenRootLayer(const Layer& layer) const { return &layer == this->layer().get(); }

std::string Window::description() const {
    std::ostringstream text;
    text << "<Window: " << static_cast<const void*>(this) << "; frame = " << frame().description()
         << "; level = " << windowLevel_;
    if (isHidden()) text << "; hidden = YES";
    text << ">";
    return text.str();
}

} // namespace ui
