#include "Platform/UI/Controllers/TabBar.h"

#include "Platform/Foundation/MainThread.h"

namespace ui {

TabBar::TabBar() : TabBar(graphics::Rect{}) {}

TabBar::TabBar(const graphics::Rect& frame) : View(frame) {
    foundation::assertMainThread();
    setBackgroundColor(graphics::Color::rgba(0.97, 0.97, 0.97, 1));
}

void TabBar::setItems(std::vector<TabBarItemPtr> items) {
    foundation::assertMainThread();
    for (const auto& button : buttons_) button->removeFromSuperview();
    buttons_.clear();
    items_ = std::move(items);
    for (std::size_t index = 0; index < items_.size(); ++index) {
        auto button = std::make_shared<Button>(ButtonType::System);
        button->setTitle(items_[index]->title(), ControlStateNormal);
        button->setImage(items_[index]->image(), ControlStateNormal);
        button->addTarget(nullptr, Selector::block([weak = weakSelf<TabBar>(), index](const auto&, const auto&) {
                              if (const auto bar = weak.lock()) bar->itemTapped(index);
                          }),
                          ControlEventTouchUpInside);
        addSubview(button);
        buttons_.push_back(std::move(button));
    }
    setSelectedItem(selectedItem());
    setNeedsLayout();
}

void TabBar::setSelectedItem(const TabBarItemPtr& item) {
    selectedItem_ = item;
    for (std::size_t index = 0; index < buttons_.size(); ++index) buttons_[index]->setSelected(items_[index] == item);
}

void TabBar::itemTapped(std::size_t index) {
    if (selectionAction_) selectionAction_(index);
}

void TabBar::layoutSubviews() {
    View::layoutSubviews();
    if (buttons_.empty()) return;
    const double width = bounds().size.width / double(buttons_.size());
    for (std::size_t index = 0; index < buttons_.size(); ++index)
        buttons_[index]->setFrame({width * double(index), 0, width, ContentHeight});
}

} // namespace ui
