/*
 * Lays out a title, back button, item views and an optional search row for the last navigation
 * item in a list. setItems only stores the list and asks for a layout; layoutSubviews then makes
 * the fixed views once, swaps item views that differ from those last shown, and works from both
 * edges inward, so the title gets the room left over. Taps go out through closures: the back
 * button runs the stored back action, an item's button calls sendAction on its item. Until the
 * first layout the label and back button are null.
 */
#include "Platform/UI/Controllers/NavigationBar.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/ImageContext.h"
#include "Platform/Graphics/Path.h"
#include "Platform/UI/Controllers/SearchBar.h"
#include "Platform/UI/Controllers/SearchController.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kMargin = 8;
constexpr double kItemSpacing = 8;
constexpr double kButtonWidth = 70;
constexpr double kChevronTitleSpacing = 6;

// The back button's "<", drawn at 2x and painted in the tint as a
// template: it tells a way back from the other buttons of the bar.
graphics::ImagePtr backChevron() {
    return graphics::ImageContext::render(
        {12, 21},
        [](graphics::Context& context) {
            graphics::Path path;
            path.moveTo({10, 2});
            path.lineTo({2, 10.5});
            path.lineTo({10, 19});
            context.setStrokeColor(graphics::Color::black());
            context.setLineWidth(3);
            context.setLineCap(graphics::LineCap::Round);
            context.setLineJoin(graphics::LineJoin::Round);
            context.stroke(path);
        },
        false, 2);
}

// Custom views keep their width; buttons get a fixed one.
double itemWidth(const View& view) {
    // A Button gets 70 even when it came in as a custom view, and so does a view with no width
    // yet; another view 120 wide stays 120.
    return dynamic_cast<const Button*>(&view) || view.frame().size.width <= 0 ? kButtonWidth : view.frame().size.width;
}

} // namespace

NavigationBar::NavigationBar() : NavigationBar(graphics::Rect{}) {}

NavigationBar::NavigationBar(const graphics::Rect& frame) : View(frame) {
    foundation::assertMainThread();
    setBackgroundColor(graphics::Color::rgba(0.97, 0.97, 0.97, 1));
}

void NavigationBar::build() {
    if (titleLabel_) return;
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setTextAlignment(graphics::TextAlignment::Center);
    addSubview(titleLabel_);
    backButton_ = std::make_shared<Button>(ButtonType::System);
    backButton_->setImage(backChevron(), ControlStateNormal);
    backButton_->setTitleEdgeInsets({0, kChevronTitleSpacing, 0, 0});
    backButton_->setContentHorizontalAlignment(ControlContentHorizontalAlignment::Left);
    backButton_->setHidden(true);
    // The bar owns the button and the button its closure, so a strong capture would keep the bar
    // alive for good. The back action is looked up at the tap, so it may be set later.
    backButton_->addTarget(nullptr, Selector::block([weak = weakSelf<NavigationBar>()](const auto&, const auto&) {
                               if (const auto bar = weak.lock()) bar->backTapped();
                           }),
                           ControlEventTouchUpInside);
    addSubview(backButton_);
}

void NavigationBar::setItems(std::vector<NavigationItemPtr> items) {
    foundation::assertMainThread();
    // Old links are cleared before new ones are set, because an item may be in both lists: going
    // from A to A, B, the other order would leave A without its bar. Items must not be null.
    for (const auto& item : items_) item->bar_.reset();
    items_ = std::move(items);
    for (const auto& item : items_) item->bar_ = weakSelf<View>();
    setNeedsLayout();
}

void NavigationBar::setBarTintColor(std::optional<graphics::Color> color) {
    barTintColor_ = std::move(color);
    setBackgroundColor(barTintColor_.value_or(graphics::Color::rgba(0.97, 0.97, 0.97, 1)));
}

// The height leaves out the safe area's top inset, which the navigation controller adds itself
// when it sets the frame.
graphics::Size NavigationBar::sizeThatFits(graphics::Size size) const { return {size.width, contentHeight()}; }

std::shared_ptr<SearchBar> NavigationBar::topSearchBar() const {
    const auto top = topItem();
    const auto controller = top ? top->searchController() : nullptr;
    return controller ? controller->searchBar() : nullptr;
}

double NavigationBar::contentHeight() const { return ContentHeight + (topSearchBar() ? SearchBar::Height : 0); }

// The search bar of the top item takes the row under the title; one that
// is no longer on top leaves the bar.
void NavigationBar::layoutSearchBar(double top) {
    const auto shown = topSearchBar();
    if (shown != searchBar_) {
        if (searchBar_ && searchBar_->superview().get() == this) searchBar_->removeFromSuperview();
        searchBar_ = shown;
        if (searchBar_) addSubview(searchBar_);
    }
    if (searchBar_) searchBar_->setFrame({0, top, bounds().size.width, SearchBar::Height});
}

std::optional<std::string> NavigationBar::backTitle() const {
    const auto below = backItem();
    if (!below) return std::nullopt;
    // Only the presence of a title counts, so a back item with just an image falls through to the
    // item's own title, while an empty title is still used.
    if (const auto& back = below->backBarButtonItem(); back && back->title()) return back->title();
    if (below->title()) return below->title();
    return std::string("Back");
}

void NavigationBar::backTapped() {
    if (backAction_) backAction_();
}

std::vector<ViewPtr> NavigationBar::makeItemViews(const std::vector<BarButtonItemPtr>& items) {
    std::vector<ViewPtr> views;
    for (const auto& item : items) {
        if (item->customView()) {
            views.push_back(item->customView());
            continue;
        }
        auto button = std::make_shared<Button>(ButtonType::System);
        // These values are read once, when the button is made. A tap goes through sendAction,
        // which tests the item's own enabled flag and action at that moment.
        button->setTitle(item->title(), ControlStateNormal);
        button->setImage(item->image(), ControlStateNormal);
        button->setEnabled(item->isEnabled());
        if (item->tintColor()) button->setTintColor(item->tintColor());
        button->setAccessibilityIdentifier(item->accessibilityIdentifier());
        button->addTarget(nullptr,
                          Selector::block([weak = std::weak_ptr<BarButtonItem>(item)](const auto&, const auto&) {
                              if (const auto tapped = weak.lock()) tapped->sendAction();
                          }),
                          ControlEventTouchUpInside);
        views.push_back(std::move(button));
    }
    return views;
}

// Item views are made anew only when the items shown change.
void NavigationBar::reloadItemViews() {
    const auto top = topItem();
    const auto left = top ? top->leftBarButtonItems() : std::vector<BarButtonItemPtr>{};
    const auto right = top ? top->rightBarButtonItems() : std::vector<BarButtonItemPtr>{};
    const ViewPtr titleView = top ? top->titleView() : nullptr;
    // The lists are compared by item identity and order. Old views leave before new ones are
    // added, since a custom view can be in both sets and would otherwise be taken out again.
    if (left != leftItems_) {
        for (const auto& view : leftViews_) view->removeFromSuperview();
        leftItems_ = left;
        leftViews_ = makeItemViews(left);
        for (const auto& view : leftViews_) addSubview(view);
    }
    if (right != rightItems_) {
        for (const auto& view : rightViews_) view->removeFromSuperview();
        rightItems_ = right;
        rightViews_ = makeItemViews(right);
        for (const auto& view : rightViews_) addSubview(view);
    }
    if (titleView != titleView_) {
        if (titleView_) titleView_->removeFromSuperview();
        titleView_ = titleView;
        if (titleView_) addSubview(titleView_);
    }
}

void NavigationBar::layoutSubviews() {
    View::layoutSubviews();
    // build comes first because the rest uses the label and back button; reloadItemViews must
    // precede the back button's test, which reads leftViews_.
    build();
    reloadItemViews();
    const auto top = topItem();
    const graphics::Rect area{0, safeAreaInsets().top, bounds().size.width, ContentHeight};

    const bool showsBack =
        top && backItem() && !top->hidesBackButton() && (leftViews_.empty() || top->leftItemsSupplementBackButton());
    backButton_->setHidden(!showsBack);
    backButton_->setTitle(showsBack ? backTitle() : std::nullopt, ControlStateNormal);
    double left = area.origin.x + kMargin;
    if (showsBack) {
        // As wide as the chevron and title need, up to a third of the bar.
        const double needed = backButton_->sizeThatFits({}).width + kChevronTitleSpacing;
        // On a bar 375 wide a third is 125: a need of 100 gives 100, 200 gives 125 and 40 gives
        // 70. The minimum of 70 also wins on bars narrower than 210.
        const double width = std::max(kButtonWidth, std::min(needed, area.size.width / 3));
        backButton_->setFrame({left, area.origin.y, width, area.size.height});
        left += width + kItemSpacing;
    }
    for (const auto& view : leftViews_) {
        const double width = itemWidth(*view);
        view->setFrame({left, area.origin.y, width, area.size.height});
        left += width + kItemSpacing;
    }
    // Right items are placed from the edge inward, so the first is outermost: at width 375 a
    // button spans 297 to 367 and the next one ends at 289.
    double right = area.size.width - kMargin;
    for (const auto& view : rightViews_) {
        const double width = itemWidth(*view);
        right -= width;
        view->setFrame({right, area.origin.y, width, area.size.height});
        right -= kItemSpacing;
    }
    // The title stays centred while it fits between both sides' equal room;
    // a longer one moves off the middle into the room the items leave.
    titleLabel_->setText(top && !titleView_ ? top->title() : std::nullopt);
    const double middle = area.size.width / 2;
    // With width 375, left 116 and right 367, the middle is 187.5, so half is 71.5 and a title
    // needing up to 143 stays centred. One needing 200 gets 200 and starts at 116 instead of 87.5.
    const double half = std::max(0.0, std::min(middle - left, right - middle));
    const double room = std::max(0.0, right - left);
    const double needed = titleLabel_->sizeThatFits({room, area.size.height}).width;
    const double width = needed <= 2 * half ? 2 * half : std::min(needed, room);
    // The inner max keeps the upper bound from falling below left, which std::clamp requires, when
    // the items leave no room.
    const double x = std::clamp(middle - width / 2, left, std::max(left, right - width));
    titleLabel_->setFrame({x, area.origin.y, width, area.size.height});
    if (titleView_) titleView_->setCenter({area.size.width / 2, area.origin.y + area.size.height / 2});
    layoutSearchBar(area.origin.y + area.size.height);
}

} // namespace ui
