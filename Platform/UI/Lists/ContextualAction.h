#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

enum class ContextualActionStyle { Normal = 0, Destructive = 1 };

// One button that swiping a row uncovers: a title (or image) on a
// background colour (grey for Normal, red for Destructive unless set),
// and the handler that runs when it is tapped. The handler gets the
// action, the view that showed it and a completion to call with whether
// the action was performed; the swipe ends when the completion runs.
class ContextualAction {
public:
    using Completion = std::function<void(bool performed)>;
    using Handler = std::function<void(ContextualAction& action, View& sourceView, Completion completion)>;

    static std::shared_ptr<ContextualAction>
    contextualActionWithStyle(ContextualActionStyle style, std::optional<std::string> title, Handler handler);

    ContextualAction(ContextualActionStyle style, std::optional<std::string> title, Handler handler);

    ContextualActionStyle style() const { return style_; }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    graphics::Color backgroundColor() const;
    void setBackgroundColor(std::optional<graphics::Color> color) { backgroundColor_ = color; }
    const graphics::ImagePtr& image() const { return image_; }
    void setImage(graphics::ImagePtr image) { image_ = std::move(image); }
    const Handler& handler() const { return handler_; }

private:
    ContextualActionStyle style_;
    std::optional<std::string> title_;
    std::optional<graphics::Color> backgroundColor_;
    graphics::ImagePtr image_;
    Handler handler_;
};

using ContextualActionPtr = std::shared_ptr<ContextualAction>;

} // namespace ui
