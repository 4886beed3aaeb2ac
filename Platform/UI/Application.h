#pragma once

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Responder.h"
#include "Platform/UI/View.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Window;

// The application as the screens see it: its windows, the key window, the
// status bar, URLs it is asked to open, the interface's layout direction
// and the life-cycle state (foundation::Application). A test installs a
// fresh one with Application::Scope.
class Application : public Responder, public foundation::Installable<Application> {
public:
    // An URL open request, as recorded.
    struct OpenURLRequest {
        std::string url;
        std::map<std::string, std::string> options;
    };

    Application() = default;

    // The visible windows, back to front: by level, then in the order they
    // became visible.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }

    // The status bar's frame in screen coordinates: unless the host sets
    // one, a bar 44 points high across the main screen's width.
    graphics::Rect statusBarFrame() const;
    // nullopt: back to the default.
    void setStatusBarFrame(std::optional<graphics::Rect> frame) { statusBarFrame_ = frame; }

    // Records the request; the host has nothing to open URLs with, so the
    // completion (if any) runs on the main queue with false.
    void openURL(const std::string& url, const std::map<std::string, std::string>& options,
                 std::function<void(bool)> completion);
    // The requests so far, in order.
    const std::vector<OpenURLRequest>& openURLRequests() const { return openURLRequests_; }

    // The layout direction of the interface's language; left to right
    // unless the host sets it.
    UserInterfaceLayoutDirection userInterfaceLayoutDirection() const { return layoutDirection_; }
    void setUserInterfaceLayoutDirection(UserInterfaceLayoutDirection direction) { layoutDirection_ = direction; }

    // The state of foundation::Application::shared().
    foundation::ApplicationState applicationState() const;

private:
    friend class Window;

    void windowDidBecomeVisible(const std::shared_ptr<Window>& window);
    void setKeyWindow(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

    // Every window that was ever shown, in the order it was first shown.
    std::vector<std::weak_ptr<Window>> windows_;
    std::weak_ptr<Window> keyWindow_;
    std::optional<graphics::Rect> statusBarFrame_;
    std::vector<OpenURLRequest> openURLRequests_;
    UserInterfaceLayoutDirection layoutDirection_ = UserInterfaceLayoutDirection::LeftToRight;
};

} // namespace ui
