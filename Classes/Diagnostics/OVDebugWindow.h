#pragma once

#include "Classes/Diagnostics/OVDebugWindowViewController.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/UI/Views/Window.h"

#include <memory>

// Shows a view controller modally in a window of its own above the host's
// windows, without touching the host's controllers, and gives the key
// window back to the host's window once that controller is dismissed. One
// window for the process, made on first use; one presentation at a time: a
// second request while one is shown is refused with an INFO log line.
// Main thread only.
class OVDebugWindow : public ui::Window {
public:
    // What the process remembers: the window once made, the host's key
    // window while a presentation is shown, and whether one is. A test
    // starts from a process that never used the window with Session::Scope.
    struct Session : foundation::Installable<Session> {
        std::shared_ptr<OVDebugWindow> window;
        std::shared_ptr<ui::Window> previousKeyWindow;
        bool presenting = false;
    };

    // Makes the window key and visible and, on the next turn of the main
    // queue, has its root present `controller`, animated.
    static void presentViewController(const ui::ViewControllerPtr& controller);
    // The window, or nullptr before the first presentation.
    static std::shared_ptr<OVDebugWindow> existingWindow() { return Session::shared()->window; }
    static bool isPresenting() { return Session::shared()->presenting; }

    std::shared_ptr<OVDebugWindowViewController> rootController() const;

private:
    static std::shared_ptr<OVDebugWindow> makeWindow();
    // Gives the key window back, forgets it and hides the debug window.
    static void restore();
};
