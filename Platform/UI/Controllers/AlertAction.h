#pragma once

#include "Platform/Foundation/Object.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

enum class AlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

class AlertAction;
using AlertActionPtr = std::shared_ptr<AlertAction>;

// A button of an alert controller: its title, its style and the handler
// run (with the action) when the user picks it. Main thread only.
class AlertAction : public foundation::Object {
public:
    using Handler = std::function<void(const AlertActionPtr& action)>;

    AlertAction(std::optional<std::string> title, AlertActionStyle style, Handler handler)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
    static AlertActionPtr actionWithTitle(std::optional<std::string> title, AlertActionStyle style, Handler handler) {
        return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
    }

    const std::optional<std::string>& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const Handler& handler() const { return handler_; }

private:
    std::optional<std::string> title_;
    AlertActionStyle style_;
    Handler handler_;
    bool enabled_ = true;
};

} // namespace ui
