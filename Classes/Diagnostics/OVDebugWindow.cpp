/*
 * Takes the debug window through one presentation at a time, with Session as the shared state.
 * presentViewController() makes the window on first use, records the host's key window, shows its
 * own and leaves the modal presentation to the main queue. restore() undoes this, called by the
 * root controller after a dismissal or by the queued block when the presentation did not take.
 */
#include "Classes/Diagnostics/OVDebugWindow.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Color.h"
#include "Platform/UI/Views/Application.h"

std::shared_ptr<OVDebugWindow> OVDebugWindow::makeWindow() {
    auto root = std::make_shared<OVDebugWindowViewController>();
    root->setDidDismissBlock(&OVDebugWindow::restore);
    auto window = std::make_shared<OVDebugWindow>();
    window->setBackgroundColor(graphics::Color::clear());
    window->setHidden(true);
    window->setRootViewController(root);
    return window;
}

void OVDebugWindow::presentViewController(const ui::ViewControllerPtr& controller) {
    foundation::assertMainThread();
    const auto session = Session::shared();
    if (!session->window) session->window = makeWindow();
    // Checked before anything is recorded, so a refused request leaves the saved key window and
    // the shown controller as they were.
    if (session->presenting) {
        OVLOG_WITH(OVLogLevelInfo, std::nullopt, nullptr, "Debug window is already displayed");
        return;
    }
    session->presenting = true;
    // Has to be read before makeKeyAndVisible() below, after which the debug window itself is the
    // key window.
    session->previousKeyWindow = ui::Application::shared()->keyWindow();
    const auto window = session->window;
    // The window covers the same screen as the host's.
    if (const auto& host = session->previousKeyWindow) {
        window->setDeviceSafeAreaInsets(host->deviceSafeAreaInsets());
        window->setWindowTraitCollection(host->windowTraitCollection());
    }
    window->makeKeyAndVisible();
    foundation::DispatchQueue::main()->async([window, controller] {
        const auto root = window->rootController();
        root->presentViewController(controller, true, nullptr);
        // A presentation the platform refused would leave the window up
        // with nothing to dismiss.
        if (root->presentedViewController() != controller) restore();
    });
}

std::shared_ptr<OVDebugWindowViewController> OVDebugWindow::rootController() const {
    // The unchecked cast relies on makeWindow(), which gives the window a root of exactly this
    // type.
    return std::static_pointer_cast<OVDebugWindowViewController>(rootViewController());
}

void OVDebugWindow::restore() {
    const auto session = Session::shared();
    // Makes a repeated call harmless: the host's window is made key once for each presentation.
    if (!session->presenting) return;
    session->presenting = false;
    if (const auto previous = std::exchange(session->previousKeyWindow, nullptr)) previous->makeKeyAndVisible();
    if (session->window) session->window->setHidden(true);
}
