/*
 * Builds a search bar from a text field and a cancel button, and passes their events on to the
 * delegate and the owning search controller. The bar is its field's delegate, while text changes
 * and cancel taps arrive through control targets. Questions about starting or ending editing go to
 * the delegate alone; the notifications go to both listeners. The style, tint and cancel setters
 * store their value and then refresh the views, so they need the field and button that build
 * makes.
 */
#include "Platform/UI/Controllers/SearchBar.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Context.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kMargin = 8;
constexpr double kFieldHeight = 36;
constexpr double kCancelWidth = 70;
constexpr double kGlassSide = 28;
constexpr graphics::Color kMinimalFieldColor = graphics::Color::rgba(0.46, 0.46, 0.5, 0.12);
constexpr graphics::Color kGlassColor = graphics::Color::rgba(0.56, 0.56, 0.58, 1);

// The magnifying glass in front of the field's text.
class MagnifyingGlassView : public View {
public:
    MagnifyingGlassView() : View(graphics::Rect{0, 0, kGlassSide, kGlassSide}) {
        setBackgroundColor(std::nullopt);
        setOpaque(false);
    }
    void drawRect(const graphics::Rect& /*rect*/) override {
        const auto context = graphics::Context::current();
        if (!context) return;
        const graphics::Rect b = bounds();
        const double radius = 5.5;
        // In the 28 by 28 view the centre is at 12.5, so the circle spans 7 to 18 and the handle
        // ends at 21.5. The shift up and left leaves room for the handle.
        const graphics::Point centre{b.midX() - 1.5, b.midY() - 1.5};
        context->saveGState();
        context->setStrokeColor(kGlassColor);
        context->setLineWidth(1.8);
        context->setLineCap(graphics::LineCap::Round);
        context->strokeEllipse({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius});
        // The x and y distance from the centre to the circle's edge along the 45 degree diagonal,
        // about 3.89; the handle starts 0.8 beyond it on both axes.
        const double handle = radius * 0.7071;
        context->moveTo({centre.x + handle + 0.8, centre.y + handle + 0.8});
        context->addLineTo({centre.x + radius + 3.5, centre.y + radius + 3.5});
        context->strokePath();
        context->restoreGState();
    }
};

} // namespace

// Construction takes two steps because build needs shared and weak pointers to the bar, which
// exist only once a shared_ptr owns it. A bar that skips build has a null field_, which text and
// layoutSubviews dereference.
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
    field_->setLeftView(std::make_shared<MagnifyingGlassView>());
    field_->setLeftViewMode(TextFieldViewMode::Always);
    field_->setDelegate(std::static_pointer_cast<TextFieldDelegate>(sharedSelf<SearchBar>()));
    // The block holds the bar weakly: the bar owns the field, so a strong pointer in the field's
    // target would keep both alive for good.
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
    // Saved before updateBackground runs, since that call writes this value back to the field in
    // the default style and replaces it in the minimal one.
    fieldBackground_ = field_->backgroundColor();
    updateBackground();
}

void SearchBar::setSearchBarStyle(SearchBarStyle style) {
    style_ = style;
    updateBackground();
}

void SearchBar::setBarTintColor(std::optional<graphics::Color> color) {
    barTintColor_ = color;
    updateBackground();
}

// Sets every property that differs between the styles on each call, so switching to minimal and
// back restores the field. The minimal style ignores barTintColor_ but does not clear it, so the
// tint returns with the next style that uses it.
void SearchBar::updateBackground() {
    const bool minimal = style_ == SearchBarStyle::Minimal;
    setBackgroundColor(minimal ? std::nullopt : barTintColor_);
    field_->setBorderStyle(minimal ? TextBorderStyle::None : TextBorderStyle::RoundedRect);
    field_->setBackgroundColor(minimal ? std::optional(kMinimalFieldColor) : fieldBackground_);
    field_->layer()->setCornerRadius(minimal ? 10 : 0);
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
    // The field's width depends on whether the cancel button shows, so hiding or showing the
    // button alone is not enough.
    setNeedsLayout();
}

bool SearchBar::becomeFirstResponder() { return field_->becomeFirstResponder(); }

bool SearchBar::resignFirstResponder() { return field_->resignFirstResponder(); }

graphics::Size SearchBar::sizeThatFits(graphics::Size size) const { return {size.width, Height}; }

graphics::Size SearchBar::intrinsicContentSize() const { return {NoIntrinsicMetric, Height}; }

void SearchBar::layoutSubviews() {
    View::layoutSubviews();
    const graphics::Rect bounds = this->bounds();
    // For a bar 320 wide and 56 tall, y is 10 and the field is 304 wide. With the cancel button,
    // 78 more is taken: the field is 226 wide and ends at 234, and the button starts at 242.
    const double cancel = showsCancelButton_ ? kCancelWidth + kMargin : 0;
    const double y = (bounds.size.height - kFieldHeight) / 2;
    // The clamp keeps the width from going negative in a bar narrower than the margins and the
    // button, 94 in all.
    field_->setFrame({kMargin, y, std::max(0.0, bounds.size.width - 2 * kMargin - cancel), kFieldHeight});
    cancelButton_->setFrame({bounds.size.width - kMargin - kCancelWidth, y, kCancelWidth, kFieldHeight});
    const std::optional<graphics::Color> color = Appearance::shared()->buttonTitleColor;
    // The colour is written only when it differs, so repeated layouts leave the button untouched.
    // An appearance colour that was removed is also carried over, as none.
    if (cancelButton_->titleColorForState(ControlStateNormal) != color)
        cancelButton_->setTitleColor(color, ControlStateNormal);
}

// Locks both weak pointers, so the listeners stay alive while the caller goes through the list,
// and leaves out those that are gone. An object that is both delegate and controller appears
// twice.
std::vector<std::shared_ptr<SearchBarDelegate>> SearchBar::listeners() const {
    std::vector<std::shared_ptr<SearchBarDelegate>> result;
    if (auto delegate = delegate_.lock()) result.push_back(std::move(delegate));
    if (auto controller = controller_.lock()) result.push_back(std::move(controller));
    return result;
}

bool SearchBar::textFieldShouldBeginEditing(TextField& /*textField*/) {
    const auto delegate = delegate_.lock();
    // Without a delegate the answer is yes; the search controller has no say.
    return !delegate || delegate->searchBarShouldBeginEditing(*this);
}

void SearchBar::textFieldDidBeginEditing(TextField& /*textField*/) {
    // Keeps the bar alive through the loop, as a listener may drop the last other reference to it.
    const auto self = sharedSelf<SearchBar>();
    for (const auto& listener : listeners()) listener->searchBarTextDidBeginEditing(*this);
}

bool SearchBar::textFieldShouldEndEditing(TextField& /*textField*/) {
    const auto delegate = delegate_.lock();
    return !delegate || delegate->searchBarShouldEndEditing(*this);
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
    // A copy, because text returns a reference into the field: a listener that calls setText would
    // otherwise change what the next listener receives.
    const std::string current = text();
    for (const auto& listener : listeners()) listener->searchBarTextDidChange(*this, current);
}

// The bar's search controller steps down before the delegate hears Cancel: a
// delegate that then takes the whole screen away would otherwise leave the
// search's own dismissal refused, and never ended, behind the screen's.
void SearchBar::cancelTapped() {
    const auto self = sharedSelf<SearchBar>();
    auto heard = listeners();
    // The list comes with the delegate first, so reversing it puts the controller first. In a bar
    // owned by a search controller, the text is therefore already empty when the delegate is told.
    std::reverse(heard.begin(), heard.end());
    for (const auto& listener : heard) listener->searchBarCancelButtonClicked(*this);
}

} // namespace ui
