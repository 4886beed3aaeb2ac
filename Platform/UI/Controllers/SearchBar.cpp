#include "Platform/UI/Controllers/SearchBar.h"

#include "Platform/Foundation/MainThread.h"

namespace ui {

namespace {

constexpr double kMargin = 8;
constexpr double kFieldHeight = 36;
constexpr double kCancelWidth = 70;

} // namespace

std::shared_ptr<SearchBar> SearchBar::create() {
    auto bar = std::make_shared<SearchBar>();
    bar->build();
    return bar;
}

SearchBar::SearchBar() : View(graphics::Rect{0, 0, 320, Height}) { foundation::assertMainThread(); }

void SearchBar::build() {
    field_ = std::make_shared<TextField>();
    field_->setBorderStyle(TextBorderStyle::RoundedRect);
    field_->setClearButtonMode(TextFieldViewMode::WhileEditing);
    field_->setDelegate(std::static_pointer_cast<TextFieldDelegate>(sharedSelf<SearchBar>()));
    field_->addTarget(nullptr, Selector::block([weak = weakSelf<SearchBar>()](const auto&, const auto&) {
                          if (const auto bar = weak.lock()) bar->textChanged();
                      }),
                      ControlEventEditingChanged);
    addSubview(field_);
    cancelButton_ = std::make_shared<Button>(ButtonType::System);
    cancelButton_->setTitle("Cancel", ControlStateNormal);
    cancelButton_->setHidden(true);
    cancelButton_->addTarget(nullptr, Selector::block([weak = weakSelf<SearchBar>()](const auto&, const auto&) {
                                 if (const auto bar = weak.lock()) bar->cancelTapped();
                             }),
                             ControlEventTouchUpInside);
    addSubview(cancelButton_);
}

const std::string& SearchBar::text() const { return field_->text(); }

void SearchBar::setText(std::string text) { field_->setText(std::move(text)); }

const std::optional<std::string>& SearchBar::placeholder() const { return field_->placeholder(); }

void SearchBar::setPlaceholder(std::optional<std::string> placeholder) {
    field_->setPlaceholder(std::move(placeholder));
}

void SearchBar::setShowsCancelButton(bool shows, bool /*animated*/) {
    showsCancelButton_ = shows;
    cancelButton_->setHidden(!shows);
    setNeedsLayout();
}

bool SearchBar::becomeFirstResponder() { return field_->becomeFirstResponder(); }

bool SearchBar::resignFirstResponder() { return field_->resignFirstResponder(); }

graphics::Size SearchBar::sizeThatFits(graphics::Size size) const { return {size.width, Height}; }

void SearchBar::layoutSubviews() {
    View::layoutSubviews();
    const graphics::Rect bounds = this->bounds();
    const double cancel = showsCancelButton_ ? kCancelWidth + kMargin : 0;
    const double y = (bounds.size.height - kFieldHeight) / 2;
    field_->setFrame({kMargin, y, std::max(0.0, bounds.size.width - 2 * kMargin - cancel), kFieldHeight});
    cancelButton_->setFrame({bounds.size.width - kMargin - kCancelWidth, y, kCancelWidth, kFieldHeight});
    const std::optional<graphics::Color> color = Appearance::shared()->buttonTitleColor;
    if (cancelButton_->titleColorForState(ControlStateNormal) != color)
        cancelButton_->setTitleColor(color, ControlStateNormal);
}

std::vector<std::shared_ptr<SearchBarDelegate>> SearchBar::listeners() const {
    std::vector<std::shared_ptr<SearchBarDelegate>> result;
    if (auto delegate = delegate_.lock()) result.push_back(std::move(delegate));
    if (auto controller = controller_.lock()) result.push_back(std::move(controller));
    return result;
}

bool SearchBar::textFieldShouldBeginEditing(TextField& /*textField*/) {
    const auto delegate = delegate_.lock();
    return !delegate || delegate->searchBarShouldBeginEditing(*this);
}

void SearchBar::textFieldDidBeginEditing(TextField& /*textField*/) {
    const auto self = sharedSelf<SearchBar>();
    for (const auto& listener : listeners()) listener->searchBarTextDidBeginEditing(*this);
}

void SearchBar::textFieldDidEndEditing(TextField& /*textField*/) {
    const auto self = sharedSelf<SearchBar>();
    for (const auto& listener : listeners()) listener->searchBarTextDidEndEditing(*this);
}

bool SearchBar::textFieldShouldReturn(TextField& /*textField*/) {
    const auto self = sharedSelf<SearchBar>();
    for (const auto& listener : listeners()) listener->searchBarSearchButtonClicked(*this);
    return true;
}

void SearchBar::textChanged() {
    const auto self = sharedSelf<SearchBar>();
    const std::string current = text();
    for (const auto& listener : listeners()) listener->searchBarTextDidChange(*this, current);
}

void SearchBar::cancelTapped() {
    const auto self = sharedSelf<SearchBar>();
    for (const auto& listener : listeners()) listener->searchBarCancelButtonClicked(*this);
}

} // namespace ui
