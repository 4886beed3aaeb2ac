#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/UI/Controllers/BarButtonItem.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class SearchController;

// What a controller shows in a navigation bar while it is on the
// navigation stack: its title (or a title view), the buttons on either
// side, the back button the next controller shows, and whether the back
// button is hidden. Every controller has one (ViewController::
// navigationItem). Main thread only.
class NavigationItem : public foundation::Object {
public:
    NavigationItem() = default;

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) {
        title_ = std::move(title);
        changed();
    }
    const ViewPtr& titleView() const { return titleView_; }
    void setTitleView(ViewPtr view) {
        titleView_ = std::move(view);
        changed();
    }
    const std::vector<BarButtonItemPtr>& leftBarButtonItems() const { return leftItems_; }
    void setLeftBarButtonItems(std::vector<BarButtonItemPtr> items) {
        leftItems_ = std::move(items);
        changed();
    }
    const std::vector<BarButtonItemPtr>& rightBarButtonItems() const { return rightItems_; }
    void setRightBarButtonItems(std::vector<BarButtonItemPtr> items) {
        rightItems_ = std::move(items);
        changed();
    }
    // The first item of each side; setting one replaces the side's items.
    BarButtonItemPtr leftBarButtonItem() const { return leftItems_.empty() ? nullptr : leftItems_.front(); }
    void setLeftBarButtonItem(const BarButtonItemPtr& item);
    BarButtonItemPtr rightBarButtonItem() const { return rightItems_.empty() ? nullptr : rightItems_.front(); }
    void setRightBarButtonItem(const BarButtonItemPtr& item);
    // The item the bar shows as the back button of the controller above
    // this one; none: a back button titled with this item's title.
    const BarButtonItemPtr& backBarButtonItem() const { return backItem_; }
    void setBackBarButtonItem(BarButtonItemPtr item) {
        backItem_ = std::move(item);
        changed();
    }
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides) {
        hidesBackButton_ = hides;
        changed();
    }
    // Whether the back button shows beside the left items; without left
    // items it shows anyway (unless hidden).
    bool leftItemsSupplementBackButton() const { return leftItemsSupplementBackButton_; }
    void setLeftItemsSupplementBackButton(bool supplements) {
        leftItemsSupplementBackButton_ = supplements;
        changed();
    }
    // The search controller whose bar the navigation bar shows, under the
    // title.
    std::shared_ptr<SearchController> searchController() const { return searchController_; }
    void setSearchController(std::shared_ptr<SearchController> controller) {
        searchController_ = std::move(controller);
        changed();
    }
    // True unless set. The bar here keeps the search bar in view either
    // way: hiding it while the content scrolls is not modelled.
    bool hidesSearchBarWhenScrolling() const { return hidesSearchBarWhenScrolling_; }
    void setHidesSearchBarWhenScrolling(bool hides) { hidesSearchBarWhenScrolling_ = hides; }

private:
    friend class NavigationBar;

    // The bar showing the item, and the view holding the bar (whose height
    // may change), lay out again.
    void changed();

    std::weak_ptr<View> bar_;
    std::optional<std::string> title_;
    ViewPtr titleView_;
    std::vector<BarButtonItemPtr> leftItems_;
    std::vector<BarButtonItemPtr> rightItems_;
    BarButtonItemPtr backItem_;
    bool hidesBackButton_ = false;
    bool leftItemsSupplementBackButton_ = false;
    std::shared_ptr<SearchController> searchController_;
    bool hidesSearchBarWhenScrolling_ = true;
};

using NavigationItemPtr = std::shared_ptr<NavigationItem>;

} // namespace ui
