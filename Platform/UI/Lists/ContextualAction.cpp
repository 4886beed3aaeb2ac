/*
 * Builds the actions and settles their colour when it is asked for: a colour that was set wins,
 * and the style supplies one only while none is set. Setting nullopt therefore brings the style's
 * own colour back, with nothing else to reset.
 */
#include "Platform/UI/Lists/ContextualAction.h"

namespace ui {

std::shared_ptr<ContextualAction> ContextualAction::contextualActionWithStyle(ContextualActionStyle style,
                                                                              std::optional<std::string> title,
                                                                              Handler handler) {
    return std::make_shared<ContextualAction>(style, std::move(title), std::move(handler));
}

ContextualAction::ContextualAction(ContextualActionStyle style, std::optional<std::string> title, Handler handler)
    : style_(style), title_(std::move(title)), handler_(std::move(handler)) {}

graphics::Color ContextualAction::backgroundColor() const {
    if (backgroundColor_) return *backgroundColor_;
    return style_ == ContextualActionStyle::Destructive ? graphics::Color::rgba(1, 0.23, 0.19)
                                                        : graphics::Color::rgba(0.78, 0.78, 0.8);
}

} // namespace ui
