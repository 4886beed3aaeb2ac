/*
 * Builds the list of actions for a row's swipe from the vector passed in.
 */
#include "Platform/UI/Lists/SwipeActionsConfiguration.h"

namespace ui {

std::shared_ptr<SwipeActionsConfiguration>
SwipeActionsConfiguration::configurationWithActions(std::vector<ContextualActionPtr> actions) {
    return std::make_shared<SwipeActionsConfiguration>(std::move(actions));
}

SwipeActionsConfiguration::SwipeActionsConfiguration(std::vector<ContextualActionPtr> actions)
    : actions_(std::move(actions)) {
    // TableView::performSwipeAction dereferences an action without a null check, so nulls are
    // dropped here.
    std::erase(actions_, nullptr);
}

} // namespace ui
