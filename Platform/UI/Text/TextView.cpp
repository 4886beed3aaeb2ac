/*
 * Runs an editable text area whose text lives in content_ and whose insertion point is a byte
 * offset into that text. Typing and deleting both become a range replacement, which asks the
 * delegate, edits, then reports the change. Taps and responder calls switch editing_ on and off,
 * and that flag gates typing and the caret. Measuring, drawing and hit testing each build a fresh
 * TextLayout with the width from lineWidth, so line breaks agree between them. Code that changes
 * the text must also move insertion_, since drawing the caret and the next edit both start from
 * it.
 */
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

// The caret's callback captures this and redraws the view, so a blink shows up through drawRect.
// The caret is a member and is destroyed with the view.
TextView::TextView(const graphics::Rect& frame)
    : View(frame), content_(graphics::Font::systemFont(12)), caret_([this] { setNeedsDisplay(); }) {
    setBackgroundColor(graphics::Color::white());
    // The text wraps at the bounds' width: resizing redraws.
    setContentMode(ContentMode::Redraw);
}

TextView::~TextView() = default;

// ---- Text

void TextView::setText(std::string text) {
    // The length is read back from content_ after the change, so the insertion point matches what
    // was stored.
    content_.setString(text);
    insertion_ = content_.string().size();
    contentDidChange();
}

void TextView::setAttributedText(graphics::AttributedText text) {
    content_.setAttributedText(std::move(text));
    insertion_ = content_.string().size();
    contentDidChange();
}

// A font can change the measured height, so this goes through contentDidChange; colour and
// alignment leave the size alone and just redraw.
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
    // Outside editing, typed text is dropped before the delegate is asked.
    if (!editing_ || text.empty()) return;
    replaceCharacters({insertion_, 0}, text);
}

void TextView::deleteBackward() {
    if (!editing_ || insertion_ == 0) return;
    // The offset counts bytes, so stepping back by one could split a UTF-8 character. With "aé" (3
    // bytes) and the insertion point at 3, the start is 1 and the range is {1, 2}.
    const std::size_t start = EditableText::characterStart(content_.string(), insertion_);
    replaceCharacters({start, insertion_ - start}, "");
}

void TextView::replaceCharacters(TextRange range, const std::string& replacement) {
    // The strong references keep the view and its delegate alive through the callbacks below,
    // which may release either.
    const auto self = sharedSelf<TextView>();
    const auto delegate = delegate_.lock();
    if (delegate && !delegate->textViewShouldChangeTextInRange(*this, range, replacement)) return;
    // Taken before the edit, while the old length still applies. Typing "!" at the end of "hello"
    // gives start 5 and insertion point 6; deleting the "o" gives 4 and 4.
    const std::size_t start = std::min(range.location, content_.string().size());
    content_.replaceRange(range, replacement);
    insertion_ = start + replacement.size();
    if (editing_) caret_.restart();
    contentDidChange();
    // The text and insertion point are already updated here, so the delegate, and then the
    // notification's observers, read the new state.
    if (delegate) delegate->textViewDidChange(*this);
    foundation::NotificationCenter::defaultCenter()->post(kTextDidChangeNotification, self);
}

// ---- Responder

bool TextView::canBecomeFirstResponder() const { return editable_; }

bool TextView::becomeFirstResponder() {
    // Already being first responder counts as success and asks the delegate nothing, which lets a
    // tap during editing simply move the caret.
    if (isFirstResponder()) return true;
    const auto window = this->window();
    if (!window || !canBecomeFirstResponder()) return false;
    const auto self = sharedSelf<TextView>();
    if (const auto delegate = delegate_.lock(); delegate && !delegate->textViewShouldBeginEditing(*this)) return false;
    // Lives until the function returns, so it spans both the responder change and the delegate's
    // begin call; the keyboard follows after them.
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
    // Set before the delegate hears of it, so a position the delegate causes by setting the text
    // is not overwritten.
    insertion_ = content_.string().size();
    caret_.restart();
    if (const auto delegate = delegate_.lock()) delegate->textViewDidBeginEditing(*this);
}

void TextView::endEditing() {
    // Both resigning and leaving the window can lead here; the flag makes sure one editing session
    // reports its end once.
    if (!editing_) return;
    editing_ = false;
    caret_.stop();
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
    const graphics::Point point = touches.front()->locationInView(this);
    // Order matters: beginning to edit puts the insertion point at the end, and the tap then
    // overrides that. editing_ is checked again because the delegate may have ended editing during
    // its begin call.
    if (!bounds().containsPoint(point) || !becomeFirstResponder() || !editing_) return;
    const graphics::TextLayout layout(content_.attributedText(), {lineWidth(bounds().width()), 0});
    const graphics::Point origin = textOrigin();
    // Layout coordinates start at the text's top left, so the origin is subtracted from the point.
    insertion_ =
        std::min(layout.insertionIndexAtPoint({point.x - origin.x, point.y - origin.y}), content_.string().size());
    caret_.restart();
    setNeedsDisplay();
}

void TextView::touchesCancelled(const TouchList&, const std::shared_ptr<Event>&) {}

void TextView::tintColorDidChange() {
    View::tintColorDidChange();
    if (editing_) setNeedsDisplay();
}

// ---- Layout and drawing

double TextView::lineWidth(double width) const {
    // Written as a negated comparison so that NaN also counts as no limit.
    if (!(width > 0) || !std::isfinite(width)) return 0;
    const double inset = textContainerInset_.left + textContainerInset_.right + 2 * LineFragmentPadding;
    // With the default insets, a width of 100 leaves 90 for the lines. A width of 8 would leave -2
    // and becomes 1, because 0 would mean unlimited.
    return std::max(1.0, width - inset);
}

graphics::Size TextView::sizeThatFits(graphics::Size size) const {
    const double wrapWidth = lineWidth(size.width);
    const graphics::Size text = graphics::TextLayout(content_.attributedText(), {wrapWidth, 0}).size();
    // An empty text still gets one line's height. A text 30.2 high with the default insets of 8
    // and 8 gives 46.2, rounded up to 47.
    const double height =
        std::ceil(std::max(text.height, font().lineHeight()) + textContainerInset_.top + textContainerInset_.bottom);
    if (wrapWidth > 0) return {size.width, height};
    return {std::ceil(text.width + 2 * LineFragmentPadding + textContainerInset_.left + textContainerInset_.right),
            height};
}

graphics::Point TextView::textOrigin() const {
    const graphics::Rect bounds = this->bounds();
    return {bounds.minX() + textContainerInset_.left + LineFragmentPadding, bounds.minY() + textContainerInset_.top};
}

void TextView::drawRect(const graphics::Rect& /*rect*/) {
    const auto context = graphics::Context::current();
    if (!context) return;
    const graphics::TextLayout layout(content_.attributedText(), {lineWidth(bounds().width()), 0});
    if (hasText()) layout.draw(*context, textOrigin());
    // Drawn after the text so that it lies on top.
    if (editing_ && caret_.isShown()) drawCaret(layout);
}

void TextView::drawCaret(const graphics::TextLayout& layout) const {
    const auto context = graphics::Context::current();
    const graphics::Point origin = textOrigin();
    graphics::Rect caret = layout.caretRectForIndex(insertion_).offsetBy(origin.x, origin.y);
    // Without text the caret is placed from the alignment instead of the layout. For bounds 100
    // wide starting at 0 with default insets, the origin is 5 and the line width 90, so x is 5, 50
    // or 95 for left, centre or right.
    if (!hasText()) {
        const double width = lineWidth(bounds().width());
        double x = origin.x;
        if (textAlignment() == graphics::TextAlignment::Center) x += width / 2;
        else if (textAlignment() == graphics::TextAlignment::Right) x += width;
        caret = {x, origin.y, 0, font().lineHeight()};
    }
    context->saveGState();
    context->setFillColor(tintColor());
    // Centres the bar on the insertion position, but never starts it left of the bounds.
    context->fill(graphics::Rect{std::max(bounds().minX(), caret.minX() - CaretWidth / 2), caret.minY(), CaretWidth,
                                 caret.height()});
    context->restoreGState();
}

} // namespace ui
