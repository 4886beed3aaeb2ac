#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class SearchBar;

// The bar across the top of a navigation controller's view. It shows the
// top item of its stack of navigation items: the title (or title view) in
// the middle, the left items (or, when there are none and the top item
// does not hide it, a back button titled after the item beneath: its back
// item's title, else its title, else "Back") and the right items, laid out
// again whenever the items change. When the top item has a search
// controller, its search bar stands in a row of its own under the title.
// A tap on the back button runs the back action (the navigation
// controller pops). Main thread only.
class NavigationBar : public View {
public:
    // The title row, below the status bar (the safe area's top).
    static constexpr double ContentHeight = 44;

    NavigationBar();
    explicit NavigationBar(const graphics::Rect& frame);

    const std::vector<NavigationItemPtr>& items() const { return items_; }
    void setItems(std::vector<NavigationItemPtr> items);
    NavigationItemPtr topItem() const { return items_.empty() ? nullptr : items_.back(); }
    NavigationItemPtr backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }

    const std::optional<graphics::Color>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<graphics::Color> color);

    // What the bar shows now (after a layout pass).
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    // Hidden while there is no back button.
    const std::shared_ptr<Button>& backButton() const { return backButton_; }
    // The buttons (or custom views) of the left and right items, in item order.
    const std::vector<ViewPtr>& leftItemViews() const { return leftViews_; }
    const std::vector<ViewPtr>& rightItemViews() const { return rightViews_; }

    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

    // Below the status bar: the title row, and the search bar's row when the
    // top item has a search controller.
    double contentHeight() const;
    // The search bar shown under the title (after a layout pass), or nullptr.
    const std::shared_ptr<SearchBar>& searchBar() const { return searchBar_; }

    graphics::Size sizeThatFits(graphics::Size size) const override;
    void layoutSubviews() override;

private:
    void build();
    void reloadItemViews();
    // The search bar of the top item's search controller, or nullptr.
    std::shared_ptr<SearchBar> topSearchBar() const;
    void layoutSearchBar(double top);
    std::vector<ViewPtr> makeItemViews(const std::vector<BarButtonItemPtr>& items);
    std::optional<std::string> backTitle() const;
    void backTapped();

    std::vector<NavigationItemPtr> items_;
    std::optional<graphics::Color> barTintColor_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Button> backButton_;
    ViewPtr titleView_;
    std::vector<BarButtonItemPtr> leftItems_;
    std::vector<BarButtonItemPtr> rightItems_;
    std::vector<ViewPtr> leftViews_;
    std::vector<ViewPtr> rightViews_;
    std::function<void()> backAction_;
    std::shared_ptr<SearchBar> searchBar_;
};

} // namespace ui
