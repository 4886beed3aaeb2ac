#pragma once

#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Text/CaretBlink.h"
#include "Platform/UI/Text/EditableText.h"
#include "Platform/UI/Text/KeyInput.h"
#include "Platform/UI/Text/TextFieldDelegate.h"

#include <memory>
#include <optional>
#include <string>

namespace graphics {
class TextLayout;
}

namespace ui {

enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };

// When a text field shows its clear button or a side view.
enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

// A one-line text input.
//
// A tap on the field (or becomeFirstResponder) begins editing: the
// delegate's textFieldShouldBeginEditing, then the field becomes first
// responder of its window, then textFieldDidBeginEditing and the
// EditingDidBegin event; the window's keyboard comes up after that.
// Resigning is the mirror: textFieldShouldEndEditing, resign,
// textFieldDidEndEditing and EditingDidEnd, then the keyboard goes down.
// A field taken out of its window ends editing even when its delegate
// refuses.
//
// Typing works while editing, at the insertion point (there is no
// selection): editing begins with it at the end of the text, a tap in the
// text moves it to the nearest character boundary, and setting the text
// puts it at the end. insertText and deleteBackward (the character before
// the insertion point: a base with its marks, an emoji sequence or a flag)
// ask
// textFieldShouldChangeCharactersInRange (ranges in bytes of the UTF-8
// text), change the text, send EditingChanged and post
// "UITextFieldTextDidChangeNotification" with the field as object. The
// return key ("\n") asks textFieldShouldReturn; on true the field sends
// EditingDidEndOnExit and, when a target listens for it, resigns. Setting
// the text in code sends nothing.
//
// The text is drawn on one line, centred vertically in the text rectangle
// (the editing rectangle while editing): tail-truncated, or while editing
// scrolled to show its end, or the insertion point when that is further
// left. While editing, a caret in the tint colour, CaretWidth wide and as
// tall as the line, marks the insertion point; it blinks (CaretBlink) and
// stays solid while the user types. Secure entry draws one bullet per character.
// The placeholder shows while the text is empty, in the placeholder colour
// unless its attributed form says otherwise. The clear button (19 points
// square, 5 from the right edge or the right view) shows in its mode while
// there is text; a tap on it asks textFieldShouldClear, empties the text,
// sends EditingChanged and posts the change notification.
class TextField : public Control, public KeyInput {
public:
    // The platform's placeholder grey.
    static graphics::Color defaultPlaceholderColor() { return graphics::Color::rgba(0, 0, 25.0 / 255, 0.22); }
    static constexpr double ClearButtonSize = 19;
    static constexpr double ClearButtonMargin = 5;
    static constexpr double CaretWidth = 2;

    TextField();
    explicit TextField(const graphics::Rect& frame);
    ~TextField() override;

    // ---- Text
    // Never nil: an empty string when there is no text.
    const std::string& text() const { return content_.string(); }
    void setText(std::string text);
    // The text with the field's font, colour and alignment, or as set.
    const graphics::AttributedText& attributedText() const { return content_.attributedText(); }
    void setAttributedText(graphics::AttributedText text);
    // nullopt when none; the plain text of an attributed placeholder.
    const std::optional<std::string>& placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<std::string> placeholder);
    // A plain placeholder in the field's font and the placeholder colour.
    std::optional<graphics::AttributedText> attributedPlaceholder() const;
    void setAttributedPlaceholder(std::optional<graphics::AttributedText> placeholder);

    // ---- Appearance
    // System 17 by default; applies to the whole text.
    const graphics::Font& font() const { return content_.typingAttributes().font; }
    void setFont(const graphics::Font& font);
    // Black by default; applies to the whole text.
    const graphics::Color& textColor() const { return content_.typingAttributes().color; }
    void setTextColor(const graphics::Color& color);
    graphics::TextAlignment textAlignment() const { return content_.typingAttributes().paragraphStyle.alignment; }
    void setTextAlignment(graphics::TextAlignment alignment);
    // None by default.
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style);
    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode mode);
    bool isSecureTextEntry() const { return secureTextEntry_; }
    void setSecureTextEntry(bool secure);

    // Views beside the text, shown in their modes, placed by
    // leftViewRectForBounds / rightViewRectForBounds at layout.
    const ViewPtr& leftView() const { return leftView_; }
    void setLeftView(ViewPtr view);
    TextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(TextFieldViewMode mode);
    const ViewPtr& rightView() const { return rightView_; }
    void setRightView(ViewPtr view);
    TextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(TextFieldViewMode mode);

    std::weak_ptr<TextFieldDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isEditing() const { return editing_; }
    // The insertion point, as an empty range in bytes of the text.
    TextRange selectedRange() const { return {insertion_, 0}; }

    // ---- Geometry, in bounds coordinates
    // The bounds inside the border's insets (none: 0; line: 2; bezel: 3;
    // rounded rect: 7), less the side views and the clear button shown.
    virtual graphics::Rect textRectForBounds(const graphics::Rect& bounds) const;
    // As textRectForBounds (computed alike, not through it).
    virtual graphics::Rect editingRectForBounds(const graphics::Rect& bounds) const;
    // textRectForBounds, the subclass's if it has one.
    virtual graphics::Rect placeholderRectForBounds(const graphics::Rect& bounds) const;
    virtual graphics::Rect clearButtonRectForBounds(const graphics::Rect& bounds) const;
    // The side view's size, at the left (right) edge, centred vertically.
    virtual graphics::Rect leftViewRectForBounds(const graphics::Rect& bounds) const;
    virtual graphics::Rect rightViewRectForBounds(const graphics::Rect& bounds) const;

    // ---- Drawing
    virtual void drawTextInRect(const graphics::Rect& rect);
    virtual void drawPlaceholderInRect(const graphics::Rect& rect);

    // ---- Typing
    bool hasText() const override { return !content_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    // ---- Responder
    // While enabled.
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // ---- View
    // The shown string (or placeholder) on one line with the border's
    // insets and the side views; the height of a line of the font at least.
    graphics::Size intrinsicContentSize() const override;
    graphics::Size sizeThatFits(graphics::Size size) const override;
    void layoutSubviews() override;
    void drawRect(const graphics::Rect& rect) override;
    void willMoveToWindow(const std::shared_ptr<Window>& newWindow) override;
    void endTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event) override;
    void tintColorDidChange() override;

private:
    // A line of text laid out and placed in the bounds.
    struct PlacedLine {
        std::shared_ptr<graphics::TextLayout> layout;
        graphics::Point origin;
        bool scrolls = false;
    };

    graphics::EdgeInsets borderInsets() const;
    bool isShownInMode(TextFieldViewMode mode) const;
    bool isLeftViewShown() const;
    bool isRightViewShown() const;
    bool isClearButtonShown() const;
    graphics::Rect textArea(const graphics::Rect& bounds) const;
    // The text as drawn: bullets for secure entry.
    graphics::AttributedText displayedText() const;
    // With `caretIndex`, a line that scrolls keeps that offset of `text` in view.
    PlacedLine placeLine(const graphics::AttributedText& text, const graphics::Rect& rect, bool showsEnd,
                         std::optional<std::size_t> caretIndex = std::nullopt) const;
    void drawLine(const graphics::AttributedText& text, const graphics::Rect& rect, bool showsEnd) const;
    // The insertion point as an offset of displayedText().
    std::size_t displayedInsertion() const;
    void drawCaret() const;
    void moveInsertionPointTo(graphics::Point point);
    void drawBorder() const;
    void drawClearButton() const;
    void placeSideView(const ViewPtr& view, bool shown, const graphics::Rect& frame);

    void beginEditing();
    void endEditing();
    // Puts the insertion point after the replacement.
    void replaceCharacters(TextRange range, const std::string& replacement);
    void textDidChangeByUser();
    void contentDidChange();
    void returnKeyPressed();
    void clearButtonTapped();

    EditableText content_;
    std::optional<std::string> placeholder_;
    std::optional<graphics::AttributedText> attributedPlaceholder_;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    bool secureTextEntry_ = false;
    ViewPtr leftView_;
    TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never;
    ViewPtr rightView_;
    TextFieldViewMode rightViewMode_ = TextFieldViewMode::Never;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;
    std::size_t insertion_ = 0;
    CaretBlink caret_;
};

} // namespace ui
