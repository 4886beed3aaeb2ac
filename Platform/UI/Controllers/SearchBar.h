#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/Graphics/Color.h"
#include "Platform/UI/Controllers/SearchBarDelegate.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Text/TextField.h"
#include "Platform/UI/Text/TextFieldDelegate.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class SearchController;

// How a search bar is drawn: on its bar tint (default, prominent), or with
// no background of its own and a tinted field (minimal).
enum class SearchBarStyle { Default = 0, Prominent = 1, Minimal = 2 };

// A search field, with a magnifying glass in front of the text, and an
// optional cancel button beside it. Editing in the field and taps on its
// buttons reach the delegate (held weakly) and the search controller that
// owns the bar. Create with create. Main thread only.
class SearchBar : public View, public TextFieldDelegate {
public:
    // The look the application gives the buttons of every search bar (the
    // platform's appearance of bar button items inside search bars). A bar
    // takes it when it lays out, so a change reaches every bar from then
    // on. Main thread only.
    struct Appearance : foundation::Installable<Appearance> {
        // The title colour of the cancel button in the normal state; none:
        // the bar's tint.
        std::optional<graphics::Color> buttonTitleColor;
    };

    static constexpr double Height = 56;
    static std::shared_ptr<SearchBar> create();

    SearchBar();

    const std::string& text() const;
    // Tells no delegate.
    void setText(std::string text);
    const std::optional<std::string>& placeholder() const;
    void setPlaceholder(std::optional<std::string> placeholder);

    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool shows, bool animated);

    SearchBarStyle searchBarStyle() const { return style_; }
    void setSearchBarStyle(SearchBarStyle style);
    // The bar's background in the default and prominent styles; none: clear.
    const std::optional<graphics::Color>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<graphics::Color> color);
    // Kept for the host; an opaque bar is drawn the same.
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }

    std::weak_ptr<SearchBarDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<TextField>& searchTextField() const { return field_; }
    const std::shared_ptr<Button>& cancelButton() const { return cancelButton_; }

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    graphics::Size sizeThatFits(graphics::Size size) const override;
    // Height tall, no natural width.
    graphics::Size intrinsicContentSize() const override;
    void layoutSubviews() override;

    // TextFieldDelegate
    bool textFieldShouldBeginEditing(TextField& textField) override;
    void textFieldDidBeginEditing(TextField& textField) override;
    bool textFieldShouldEndEditing(TextField& textField) override;
    void textFieldDidEndEditing(TextField& textField) override;
    bool textFieldShouldReturn(TextField& textField) override;

private:
    friend class SearchController;

    void build();
    // The bar's and the field's backgrounds for the style.
    void updateBackground();
    void textChanged();
    void cancelTapped();
    // The delegate, then the owning search controller.
    std::vector<std::shared_ptr<SearchBarDelegate>> listeners() const;

    std::shared_ptr<TextField> field_;
    std::shared_ptr<Button> cancelButton_;
    bool showsCancelButton_ = false;
    SearchBarStyle style_ = SearchBarStyle::Default;
    std::optional<graphics::Color> barTintColor_;
    bool translucent_ = true;
    // The field's own background, for the styles that keep it.
    std::optional<graphics::Color> fieldBackground_;
    std::weak_ptr<SearchBarDelegate> delegate_;
    std::weak_ptr<SearchBarDelegate> controller_;
};

} // namespace ui
