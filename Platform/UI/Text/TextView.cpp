#include "Platform/UI/Text/TextView.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Text/Keyboard.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

const std::string kTextDidChangeNotification = "UITextViewTextDidChangeNotification";

} // namespace

TextView::TextView() : TextView(graphics::Rect{}) {}

TextView::TextView(const graphics::Rect& frame) : View(frame), content_(graphics::Font::systemFont(12)) {
    setBackgroundColor(graphics::Color::white());
    // The text wraps at the bounds' width: resizing redraws.
    setContentMode(ContentMode::Redraw);
}

TextView::~TextView() = default;

// ---- Text

void TextView::setText(std::string text) {
    content_.setString(text);
    contentDidChange();
}

void TextView::setAttributedText(graphics::AttributedText text) {
    content_.setAttributedText(std::move(text));
    contentDidChange();
}

void TextView::setFont(const graphics::Font& font) {
    content_.setFont(font);
    contentDidChange();
}

void TextView::setTextColor(const graphics::Color& color) {
    content_.setColor(color);
    setNeedsDisplay();
}

void TextView::setTextAlignment(graphics::TextAlignment alignment) {
    content_.setAlignment(alignment);
    setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable && isFirstResponder()) resignFirstResponder();
}

void TextView::setTextContainerInset(const graphics::EdgeInsets& inset) {
    textContainerInset_ = inset;
    contentDidChange();
}

void TextView::contentDidChange() {
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

// ---- Typing

void TextView::insertText(const std::string& text) {
    if (!editing_ || text.empty()) return;
    replaceCharacters({content_.string().size(), 0}, text);
}

void TextView::deleteBackward() {
    if (!editing_ || !hasText()) return;
    replaceCharacters(content_.lastCharacterRange(), "");
}

void TextView::replaceCharacters(TextRange range, const std::string& replacement) {
    const auto self = sharedSelf<TextView>();
    const auto delegate = delegate_.lock();
    if (delegate && !delegate->textViewShouldChangeTextInRange(*this, range, replacement)) return;
    content_.replaceRange(range, replacement);
    contentDidChange();
    if (delegate) delegate->textViewDidChange(*this);
    foundation::NotificationCenter::defaultCenter()->post(kTextDidChangeNotification, self);
}

// ---- Responder

bool TextView::canBecomeFirstResponder() const { return editable_; }

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    const auto window = this->window();
    if (!window || !canBecomeFirstResponder()) return false;
    const auto self = sharedSelf<TextView>();
    if (const auto delegate = delegate_.lock(); delegate && !delegate->textViewShouldBeginEditing(*this)) return false;
    const Keyboard::Hold hold(window);
    if (!View::becomeFirstResponder()) return false;
    beginEditing();
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    const auto self = sharedSelf<TextView>();
    if (const auto delegate = delegate_.lock(); delegate && !delegate->textViewShouldEndEditing(*this)) return false;
    const Keyboard::Hold hold(window());
    if (!View::resignFirstResponder()) return false;
    endEditing();
    return true;
}

void TextView::beginEditing() {
    editing_ = true;
    if (const auto delegate = delegate_.lock()) delegate->textViewDidBeginEditing(*this);
}

void TextView::endEditing() {
    if (!editing_) return;
    editing_ = false;
    if (const auto delegate = delegate_.lock()) delegate->textViewDidEndEditing(*this);
}

void TextView::willMoveToWindow(const std::shared_ptr<Window>& newWindow) {
    View::willMoveToWindow(newWindow);
    // Taken out of the window while editing: the window dropped the view
    // as first responder even if its delegate refused.
    if (editing_ && !isFirstResponder()) endEditing();
}

void TextView::touchesBegan(const TouchList&, const std::shared_ptr<Event>&) {}

void TextView::touchesMoved(const TouchList&, const std::shared_ptr<Event>&) {}

void TextView::touchesEnded(const TouchList& touches, const std::shared_ptr<Event>&) {
    if (touches.empty() || !editable_) return;
    if (bounds().containsPoint(touches.front()->locationInView(this))) becomeFirstResponder();
}

void TextView::touchesCancelled(const TouchList&, const std::shared_ptr<Event>&) {}

// ---- Layout and drawing

double TextView::lineWidth(double width) const {
    if (!(width > 0) || !std::isfinite(width)) return 0;
    const double inset = textContainerInset_.left + textContainerInset_.right + 2 * LineFragmentPadding;
    return std::max(1.0, width - inset);
}

graphics::Size TextView::sizeThatFits(graphics::Size size) const {
    const double wrapWidth = lineWidth(size.width);
    const graphics::Size text = graphics::TextLayout(content_.attributedText(), {wrapWidth, 0}).size();
    const double height =
        std::ceil(std::max(text.height, font().lineHeight()) + textContainerInset_.top + textContainerInset_.bottom);
    if (wrapWidth > 0) return {size.width, height};
    return {std::ceil(text.width + 2 * LineFragmentPadding + textContainerInset_.left + textContainerInset_.right),
            height};
}

void TextView::drawRect(const graphics::Rect& /*rect*/) {
    const auto context = graphics::Context::current();
    if (!context || !hasText()) return;
    const graphics::Rect bounds = this->bounds();
    const graphics::TextLayout layout(content_.attributedText(), {lineWidth(bounds.width()), 0});
    layout.draw(*context, {bounds.minX() + textContainerInset_.left + LineFragmentPadding,
                           bounds.minY() + textContainerInset_.top});
}

} // namespace ui
