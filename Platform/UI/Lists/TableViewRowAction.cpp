/*
 * Builds swipe-button actions, where the factory forwards to the public constructor through
 * make_shared, and the title and handler are taken by value and moved at each step, so neither is
 * copied again along the way.
 */
#include "Platform/UI/Lists/TableViewRowAction.h"

namespace ui {

std::shared_ptr<TableViewRowAction> TableViewRowAction::rowActionWithStyle(TableViewRowActionStyle style,
                                                                           std::optional<std::string> title,
                                                                           Handler handler) {
    return std::make_shared<TableViewRowAction>(style, std::move(title), std::move(handler));
}

TableViewRowAction::TableViewRowAction(TableViewRowActionStyle style, std::optional<std::string> title, Handler handler)
    : style_(style), title_(std::move(title)), handler_(std::move(handler)) {}

} // namespace ui
