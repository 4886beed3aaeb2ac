#include "Platform/UI/Controllers/ActivityViewController.h"

#include <filesystem>

namespace ui {

namespace {

// One line per item: a text as it is, a file by its name.
std::string itemLines(const std::vector<ActivityItem>& items) {
    std::string lines;
    for (const auto& item : items) {
        if (!lines.empty()) lines += "\n";
        lines += item.kind == ActivityItem::Kind::FileURL ? std::filesystem::path(item.value).filename().string()
                                                          : item.value;
    }
    return lines;
}

} // namespace

ActivityViewController::ActivityViewController(std::vector<ActivityItem> activityItems)
    : AlertController("Share", itemLines(activityItems), AlertControllerStyle::ActionSheet),
      activityItems_(std::move(activityItems)) {
    addAction(AlertAction::actionWithTitle("Cancel", AlertActionStyle::Cancel, nullptr));
}

} // namespace ui
