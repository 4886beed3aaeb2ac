/*
 * Routes a change to an item into a layout request for the bar showing it, and turns the
 * single-button setters into list setters, where a null button empties that side.
 */
#include "Platform/UI/Controllers/NavigationItem.h"

namespace ui {

void NavigationItem::changed() {
    const auto bar = bar_.lock();
    if (!bar) return;
    bar->setNeedsLayout();
    if (const auto holder = bar->superview()) holder->setNeedsLayout();
}

void NavigationItem::setLeftBarButtonItem(const BarButtonItemPtr& item) {
    setLeftBarButtonItems(item ? std::vector<BarButtonItemPtr>{item} : std::vector<BarButtonItemPtr>{});
}

void NavigationItem::setRightBarButtonItem(const BarButtonItemPtr& item) {
    setRightBarButtonItems(item ? std::vector<BarButtonItemPtr>{item} : std::vector<BarButtonItemPtr>{});
}

} // namespace ui
