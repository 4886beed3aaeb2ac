#pragma once

#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Text/CaretBlink.h"
#include "Platform/UI/Text/EditableText.h"
#include "Platform/UI/Text/KeyInput.h"
#include "Platform/UI/Text/TextViewDelegate.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <string>

namespace graphics {
class TextLayout;
}

namespace ui {

// A multi-line text input with a white background.
//
// The text wraps at words within the bounds less the text container inset
// (8 top and bottom, 0 at the sides, unless set) and a line fragment
// padding of 5 on each side, and is drawn from the top left of that area.
// It does not scroll: text beyond the bounds is cut off, and like a
// scrolling text view it has no intrinsic size.
//
// An editable view begins editing on a tap or becomeFirstResponder:
// textViewShouldBeginEditing, first responder, textViewDidBeginEditing,
// then the window's keyboard comes up; resigning asks
// textViewShouldEndEditing, resigns, calls textViewDidEndEditing, then the
// keyboard goes down. Turning editing off while editing resigns. A view
// taken out of its window ends editing even when its delegate refuses.
// Typing works while editing, at the insertion point: editing begins with
// it at the end of the text, a tap in the text moves it to the nearest
// character boundary, and setting the text puts it at the end. While
// editing, a caret in the tint colour, CaretWidth wide and as tall as its
// line, marks it; it blinks (CaretBlink) and stays solid while the user
// types. insertText ("\n" is a new line) and deleteBackward (the character
// before the insertion point, as EditableText counts them) ask textViewShouldChangeTextInRange (ranges in bytes of the UTF-8
// text), change the text, call textViewDidChange and post
// "UITextViewTextDidChangeNotification" with the view as object. Setting
// the text in code sends nothing.
class TextView : public View, public KeyInput {
public:
    static constexpr double LineFragmentPadding = 5;
    static constexpr graphics::EdgeInsets DefaultTextContainerInset{8, 0, 8, 0};
    static constexpr double CaretWidth = 2;

    TextView();
    explicit TextView(const graphics::Rect& frame);
    ~TextView() override;

    // ---- Text
    // Never nil: an empty string when there is no text.
    const std::string& text() const { return content_.string(); }
    void setText(std::string text);
    const graphics::AttributedText& attributedText() const { return content_.attributedText(); }
    void setAttributedText(graphics::AttributedText text);

    // System 12 by default; applies to the whole text.
    const graphics::Font& font() const { return content_.typingAttributes().font; }
    void setFont(const graphics::Font& font);
    // Black by default; applies to the whole text.
    const graphics::Color& textColor() const { return content_.typingAttributes().color; }
    void setTextColor(const graphics::Color& color);
    graphics::TextAlignment textAlignment() const { return content_.typingAttributes().paragraphStyle.alignment; }
    void setTextAlignment(graphics::TextAlignment alignment);

    // True by default.
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    // The insertion point, as an empty range in bytes of the text.
    TextRange selectedRange() const { return {insertion_, 0}; }
    // Kept only: there is no selection.
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    // Kept only: typing takes the attributes of the text before it either way.
    bool allowsEditingTextAttributes() const { return allowsEditingTextAttributes_; }
    void setAllowsEditingTextAttributes(bool allows) { allowsEditingTextAttributes_ = allows; }

    graphics::EdgeInsets textContainerInset() const { return textContainerInset_; }
    void setTextContainerInset(const graphics::EdgeInsets& inset);

    std::weak_ptr<TextViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- Typing
    bool hasText() const override { return !content_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    // ---- Responder
    // While editable.
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // ---- View
    // `size`'s width (the text's own width, padding and insets when it is
    // 0 or unbounded) and the height of the text wrapped in it (one line of
    // the font at least) plus the insets, rounded up.
    graphics::Size sizeThatFits(graphics::Size size) const override;
    void drawRect(const graphics::Rect& rect) override;
    void willMoveToWindow(const std::shared_ptr<Window>& newWindow) override;
    // A tap makes an editable view first responder; touches stop here.
    void touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void tintColorDidChange() override;

private:
    // The width lines wrap in for a view `width` wide (at least 1); 0, for
    // no limit, when `width` is 0 or unbounded.
    double lineWidth(double width) const;
    // Where the text's top left is drawn.
    graphics::Point textOrigin() const;
    void drawCaret(const graphics::TextLayout& layout) const;
    // Puts the insertion point after the replacement.
    void replaceCharacters(TextRange range, const std::string& replacement);
    void contentDidChange();
    void beginEditing();
    void endEditing();

    EditableText content_;
    bool editable_ = true;
    bool selectable_ = true;
    bool allowsEditingTextAttributes_ = false;
    graphics::EdgeInsets textContainerInset_ = DefaultTextContainerInset;
    std::weak_ptr<TextViewDelegate> delegate_;
    bool editing_ = false;
    std::size_t insertion_ = 0;
    CaretBlink caret_;
};

} // namespace ui
