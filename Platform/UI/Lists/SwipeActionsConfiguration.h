#pragma once

#include "Platform/UI/Lists/ContextualAction.h"

#include <memory>
#include <vector>

namespace ui {

// The actions a swipe uncovers on one side of a row, the first nearest to
// the row's edge. With performsFirstActionWithFullSwipe (the default) a
// swipe across the whole row performs the first action.
class SwipeActionsConfiguration {
public:
    static std::shared_ptr<SwipeActionsConfiguration>
    configurationWithActions(std::vector<ContextualActionPtr> actions);

    explicit SwipeActionsConfiguration(std::vector<ContextualActionPtr> actions);

    const std::vector<ContextualActionPtr>& actions() const { return actions_; }
    bool performsFirstActionWithFullSwipe() const { return performsFirstActionWithFullSwipe_; }
    void setPerformsFirstActionWithFullSwipe(bool performs) { performsFirstActionWithFullSwipe_ = performs; }

private:
    std::vector<ContextualActionPtr> actions_;
    bool performsFirstActionWithFullSwipe_ = true;
};

using SwipeActionsConfigurationPtr = std::shared_ptr<SwipeActionsConfiguration>;

} // namespace ui
