#pragma once

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Graphics/FontTextStyle.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Views/Responder.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Selector;
class ViewController;
class Window;

// The status bar's text colours, in the platform's numbering.
enum class StatusBarStyle { Default = 0, LightContent = 1, DarkContent = 3 };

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
    // The status bar's appearance, as the view controller on screen in the
    // frontmost window with a root view controller last asked for it (see
    // ViewController::setNeedsStatusBarAppearanceUpdate).
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    bool isStatusBarHidden() const { return statusBarHidden_; }

    // The URL that opens the application's page of the system settings.
    static constexpr const char* OpenSettingsURLString = "app-settings:";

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

    // The text size the user chose (a host setting); Large unless set. A
    // change posts ContentSizeCategoryDidChangeNotification on the default
    // centre, with the new category's name under ContentSizeCategoryNewValueKey.
    graphics::ContentSizeCategory preferredContentSizeCategory() const { return contentSizeCategory_; }
    void setPreferredContentSizeCategory(graphics::ContentSizeCategory category);
    static constexpr const char* ContentSizeCategoryDidChangeNotification =
        "UIContentSizeCategoryDidChangeNotification";
    static constexpr const char* ContentSizeCategoryNewValueKey = "UIContentSizeCategoryNewValueKey";
    // The platform's name of a category ("UICTContentSizeCategoryL").
    static std::string contentSizeCategoryName(graphics::ContentSizeCategory category);

    // The user's choice of a caret that does not blink (a host setting); off
    // unless set. Read each time a caret starts showing.
    bool prefersNonBlinkingTextInsertionIndicator() const { return nonBlinkingCaret_; }
    void setPrefersNonBlinkingTextInsertionIndicator(bool prefers) { nonBlinkingCaret_ = prefers; }

    // Sends `action` from `sender`. To `target` when there is one; with
    // none, along the responder chain from the key window's first
    // responder (from the sender when no responder is first) to the first
    // responder that understands the action (a block needs no receiver).
    // False when nobody received it.
    bool sendAction(const Selector& action, const foundation::ObjectPtr& target, const foundation::ObjectPtr& sender,
                    const std::shared_ptr<Event>& event);

    // The state of foundation::Application::shared().
    foundation::ApplicationState applicationState() const;

private:
    friend class ViewController;
    friend class Window;

    void windowDidBecomeVisible(const std::shared_ptr<Window>& window);
    void setKeyWindow(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

    // Every window that was ever shown, in the order it was first shown.
    std::vector<std::weak_ptr<Window>> windows_;
    std::weak_ptr<Window> keyWindow_;
    std::optional<graphics::Rect> statusBarFrame_;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    bool statusBarHidden_ = false;
    std::vector<OpenURLRequest> openURLRequests_;
    UserInterfaceLayoutDirection layoutDirection_ = UserInterfaceLayoutDirection::LeftToRight;
    graphics::ContentSizeCategory contentSizeCategory_ = graphics::ContentSizeCategory::Large;
    bool nonBlinkingCaret_ = false;
};

} // namespace ui
