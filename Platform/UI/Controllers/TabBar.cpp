/*
 * Shows one button per tab bar item and reports taps on them by index. setItems throws the old
 * buttons away, builds new ones and applies the selection again; buttons_ and items_ therefore run
 * in parallel, which setSelectedItem relies on. A tap just runs the selection action and leaves
 * the highlight alone, so the owner has to answer it with setSelectedItem.
 */
#include "Platform/UI/Controllers/TabBar.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Text/Label.h"

namespace ui {

namespace {

constexpr double kTitleFontSize = 10;
constexpr double kImageTitleSpacing = 2;
// Unselected items: readable on the bar (4.6:1), plainly not the tint.
constexpr graphics::Color kUnselectedColor{0.44, 0.44, 0.44, 1};

// The image above the title, the pair centred in the button: a title
// beside the image would be cut in a button a quarter of a phone wide.
void stackImageAboveTitle(Button& button) {
    // The insets move each part by the size of the other. With a 24 by 24 image and a 30 by 12
    // title, the image gets a top inset of -14 and a right one of -30, the title a top one of 26
    // and a left one of -24.
    const graphics::Size image = button.currentImage() ? button.currentImage()->size() : graphics::Size{};
    const graphics::Size title = button.currentTitle() ? button.titleLabel()->sizeThatFits({0, 0}) : graphics::Size{};
    const double spacing = image.height > 0 && title.height > 0 ? kImageTitleSpacing : 0;
    button.setImageEdgeInsets({-(title.height + spacing), 0, 0, -title.width});
    button.setTitleEdgeInsets({image.height + spacing, -image.width, 0, 0});
}

} // namespace

TabBar::TabBar() : TabBar(graphics::Rect{}) {}

TabBar::TabBar(const graphics::Rect& frame) : View(frame) {
    foundation::assertMainThread();
    setBackgroundColor(graphics::Color::rgba(0.97, 0.97, 0.97, 1));
}

void TabBar::setItems(std::vector<TabBarItemPtr> items) {
    foundation::assertMainThread();
    // Clearing buttons_ alone would leave the old buttons among the subviews.
    for (const auto& button : buttons_) button->removeFromSuperview();
    buttons_.clear();
    items_ = std::move(items);
    for (std::size_t index = 0; index < items_.size(); ++index) {
        auto button = std::make_shared<Button>(ButtonType::System);
        button->titleLabel()->setFont(graphics::Font::systemFont(kTitleFontSize, graphics::FontWeight::Medium));
        button->setTitle(items_[index]->title(), ControlStateNormal);
        button->setImage(items_[index]->image(), ControlStateNormal);
        // Weak, since the bar holds the button and the button this block. The index stays right
        // because setItems makes new buttons for new items.
        button->addTarget(nullptr, Selector::block([weak = weakSelf<TabBar>(), index](const auto&, const auto&) {
                              if (const auto bar = weak.lock()) bar->itemTapped(index);
                          }),
                          ControlEventTouchUpInside);
        addSubview(button);
        buttons_.push_back(std::move(button));
    }
    // The new buttons start unselected. A selected item missing from the new list highlights none
    // of them.
    setSelectedItem(selectedItem());
    setNeedsLayout();
}

void TabBar::setSelectedItem(const TabBarItemPtr& item) {
    selectedItem_ = item;
    // The selected item in the tint, the others grey.
    for (std::size_t index = 0; index < buttons_.size(); ++index) {
        const bool selected = items_[index] == item;
        buttons_[index]->setSelected(selected);
        buttons_[index]->setTintColor(selected ? std::nullopt : std::optional(kUnselectedColor));
    }
}

void TabBar::itemTapped(std::size_t index) {
    if (selectionAction_) selectionAction_(index);
}

void TabBar::layoutSubviews() {
    View::layoutSubviews();
    if (buttons_.empty()) return;
    // Three buttons in a bar 360 wide get 120 each, the last starting at 240.
    const double width = bounds().size.width / double(buttons_.size());
    for (std::size_t index = 0; index < buttons_.size(); ++index) {
        buttons_[index]->setFrame({width * double(index), 0, width, ContentHeight});
        stackImageAboveTitle(*buttons_[index]);
    }
}

} // namespace ui
