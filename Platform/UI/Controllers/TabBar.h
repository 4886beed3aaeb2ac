#pragma once

#include "Platform/UI/Controllers/TabBarItem.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

// The bar along the bottom of a tab bar controller's view: one button per
// item, side by side, the selected one highlighted. A tap on a button runs
// the selection action with its index. Main thread only.
class TabBar : public View {
public:
    // Above the home indicator (the safe area's bottom).
    static constexpr double ContentHeight = 49;

    TabBar();
    explicit TabBar(const graphics::Rect& frame);

    const std::vector<TabBarItemPtr>& items() const { return items_; }
    void setItems(std::vector<TabBarItemPtr> items);
    TabBarItemPtr selectedItem() const { return selectedItem_.lock(); }
    void setSelectedItem(const TabBarItemPtr& item);

    // The item buttons, in item order.
    const std::vector<std::shared_ptr<Button>>& itemButtons() const { return buttons_; }
    void setSelectionAction(std::function<void(std::size_t index)> action) { selectionAction_ = std::move(action); }

    void layoutSubviews() override;

private:
    void itemTapped(std::size_t index);

    std::vector<TabBarItemPtr> items_;
    std::weak_ptr<TabBarItem> selectedItem_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::function<void(std::size_t)> selectionAction_;
};

} // namespace ui
