/*
 * Tracks the shown windows, routes actions to responders and holds host settings such as the text
 * size. Windows report themselves through windowDidBecomeVisible and are held weakly, so the list
 * never keeps one alive. Actions without a target start from the key window's first responder,
 * which ties routing to the window state kept here.
 */
#include "Platform/UI/Views/Application.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Views/Selector.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>

namespace ui {

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> visible;
    // Windows that are gone or hidden are skipped, though a hidden one keeps its place in
    // windows_.
    for (const auto& weak : windows_)
        if (auto window = weak.lock(); window && !window->isHidden()) visible.push_back(std::move(window));
    // The sort must be stable to keep the order of showing within a level: A at level 0, B at 1
    // and C at 0 come out as A, C, B.
    std::stable_sort(visible.begin(), visible.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
    return visible;
}

graphics::Rect Application::statusBarFrame() const {
    if (statusBarFrame_) return *statusBarFrame_;
    return {0, 0, graphics::Screen::main()->bounds().width(), 44};
}

void Application::openURL(const std::string& url, const std::map<std::string, std::string>& options,
                          std::function<void(bool)> completion) {
    openURLRequests_.push_back({url, options});
    // Queued rather than called directly, so a caller on the main thread gets its answer after
    // openURL has returned.
    if (completion) foundation::DispatchQueue::main()->async([completion] { completion(false); });
}

void Application::setPreferredContentSizeCategory(graphics::ContentSizeCategory category) {
    if (category == contentSizeCategory_) return;
    // Stored before posting, so observers that read the category see the new one. The posted
    // object is null when no shared_ptr owns this application.
    contentSizeCategory_ = category;
    foundation::NotificationCenter::defaultCenter()->post(
        ContentSizeCategoryDidChangeNotification, std::static_pointer_cast<foundation::Object>(weak_from_this().lock()),
        {{ContentSizeCategoryNewValueKey, contentSizeCategoryName(category)}});
}

std::string Application::contentSizeCategoryName(graphics::ContentSizeCategory category) {
    using graphics::ContentSizeCategory;
    switch (category) {
    case ContentSizeCategory::ExtraSmall: return "UICTContentSizeCategoryXS";
    case ContentSizeCategory::Small: return "UICTContentSizeCategoryS";
    case ContentSizeCategory::Medium: return "UICTContentSizeCategoryM";
    case ContentSizeCategory::Large: return "UICTContentSizeCategoryL";
    case ContentSizeCategory::ExtraLarge: return "UICTContentSizeCategoryXL";
    case ContentSizeCategory::ExtraExtraLarge: return "UICTContentSizeCategoryXXL";
    case ContentSizeCategory::ExtraExtraExtraLarge: return "UICTContentSizeCategoryXXXL";
    case ContentSizeCategory::AccessibilityMedium: return "UICTContentSizeCategoryAccessibilityM";
    case ContentSizeCategory::AccessibilityLarge: return "UICTContentSizeCategoryAccessibilityL";
    case ContentSizeCategory::AccessibilityExtraLarge: return "UICTContentSizeCategoryAccessibilityXL";
    case ContentSizeCategory::AccessibilityExtraExtraLarge: return "UICTContentSizeCategoryAccessibilityXXL";
    case ContentSizeCategory::AccessibilityExtraExtraExtraLarge: return "UICTContentSizeCategoryAccessibilityXXXL";
    }
    // Reached just for a value outside the enumerators; it falls back to the name of the default
    // category, Large.
    return "UICTContentSizeCategoryL";
}

bool Application::sendAction(const Selector& action, const foundation::ObjectPtr& target,
                             const foundation::ObjectPtr& sender, const std::shared_ptr<Event>& event) {
    // A given target gets the action alone: if it does not handle it, the responder chain is not
    // tried. An action that responds to null needs no receiver and is performed at once.
    if (target || action.respondsTo(nullptr)) return action.perform(target.get(), sender, event);
    std::shared_ptr<Responder> responder;
    if (const auto window = keyWindow()) responder = window->firstResponder();
    // A sender that is not a Responder leaves this null, so the loop does not run and the result
    // is false.
    if (!responder) responder = std::dynamic_pointer_cast<Responder>(sender);
    for (; responder; responder = responder->nextResponder())
        if (action.perform(responder.get(), sender, event)) return true;
    return false;
}

foundation::ApplicationState Application::applicationState() const {
    return foundation::Application::shared()->applicationState();
}

void Application::windowDidBecomeVisible(const std::shared_ptr<Window>& window) {
    // Expired entries are dropped here, whenever a window is shown. A window still listed returns
    // early below, so showing it again does not change its place among windows of its level.
    std::erase_if(windows_, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : windows_)
        if (weak.lock() == window) return;
    windows_.push_back(window);
}

} // namespace ui
