#pragma once

#include "Platform/UI/Controllers/ActivityItem.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Controllers/BarButtonItem.h"

#include <memory>
#include <vector>

namespace ui {

// The platform's share sheet. This stand-in has no services to share
// with: it keeps the items it was given (what it would share) and shows
// them in an action sheet titled "Share", one line per item (a file by its
// name), with a Cancel button that closes it.
//
// Create with std::make_shared. Main thread only.
class ActivityViewController : public AlertController {
public:
    explicit ActivityViewController(std::vector<ActivityItem> activityItems);

    const std::vector<ActivityItem>& activityItems() const { return activityItems_; }

    // Where the sheet would point as a popover (on a large screen); kept
    // for the caller, the sheet itself is drawn the same.
    const BarButtonItemPtr& popoverBarButtonItem() const { return popoverBarButtonItem_; }
    void setPopoverBarButtonItem(BarButtonItemPtr item) { popoverBarButtonItem_ = std::move(item); }

private:
    std::vector<ActivityItem> activityItems_;
    BarButtonItemPtr popoverBarButtonItem_;
};

} // namespace ui
