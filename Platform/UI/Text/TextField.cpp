/*
 * Draws and edits a single line of text with an optional border, placeholder, side views and clear
 * button. The string lives in content_, and insertion_ is a byte offset into it that has to be
 * reset whenever the string changes. Typing, deleting and clearing consult the delegate first,
 * then change both and meet in textDidChangeByUser, which refreshes the field and reports the
 * edit; setters called from code refresh without reporting. Drawing, caret placement and taps
 * share placeLine, so they agree on where a line sits. editing_ decides what is shown, and changes
 * only in beginEditing and endEditing.
 */
#include "Platform/UI/Text/TextField.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Text/Keyboard.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

const std::string kTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
// Three bytes in UTF-8, so offsets into a bulleted line are multiples of kBullet.size(), not
// character counts.
const std::string kBullet = "\u2022";

} // namespace

TextField::TextField() : TextField(graphics::Rect{}) {}

// The blink callback holds a bare pointer to the field. That works because caret_ is a member and
// ends with the field.
TextField::TextField(const graphics::Rect& frame)
    : Control(frame), content_(graphics::Font::systemFont(17)), caret_([this] { setNeedsDisplay(); }) {
    // The border, text and clear button are placed in the bounds: resizing redraws.
    setContentMode(ContentMode::Redraw);
}

TextField::~TextField() = default;

// ---- Text

void TextField::setText(std::string text) {
    content_.setString(text);
    // Measured on the stored string after the change, so an offset from a longer old text cannot
    // point past the end of a shorter one.
    insertion_ = content_.string().size();
    contentDidChange();
}

void TextField::setAttributedText(graphics::AttributedText text) {
    content_.setAttributedText(std::move(text));
    // The parameter was moved from above, so the length has to come from content_.
    insertion_ = content_.string().size();
    contentDidChange();
}

void TextField::setPlaceholder(std::optional<std::string> placeholder) {
    placeholder_ = std::move(placeholder);
    // attributedPlaceholder() prefers this value, so leaving it set would keep the old placeholder
    // on screen.
    attributedPlaceholder_.reset();
    contentDidChange();
}

// A plain placeholder is styled afresh on each call, so it follows later changes of font and
// alignment without being stored again.
std::optional<graphics::AttributedText> TextField::attributedPlaceholder() const {
    if (attributedPlaceholder_) return attributedPlaceholder_;
    if (!placeholder_) return std::nullopt;
    auto attributes = content_.typingAttributes();
    attributes.color = defaultPlaceholderColor();
    return graphics::AttributedText(*placeholder_, attributes);
}

void TextField::setAttributedPlaceholder(std::optional<graphics::AttributedText> placeholder) {
    // Has to run before the move below, which empties the parameter's text. Keeping the plain
    // string in step also matters to drawRect, which tests placeholder_ alone to decide whether
    // there is a placeholder to draw.
    placeholder_ = placeholder ? std::optional<std::string>(placeholder->string()) : std::nullopt;
    attributedPlaceholder_ = std::move(placeholder);
    contentDidChange();
}

// ---- Appearance

void TextField::setFont(const graphics::Font& font) {
    content_.setFont(font);
    contentDidChange();
}

void TextField::setTextColor(const graphics::Color& color) {
    content_.setColor(color);
    // Colour does not enter intrinsicContentSize or any of the rectangles, so a repaint is enough
    // and no layout is requested.
    setNeedsDisplay();
}

void TextField::setTextAlignment(graphics::TextAlignment alignment) {
    content_.setAlignment(alignment);
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style) {
    borderStyle_ = style;
    // The border's insets feed both the intrinsic size and the text area, so a repaint alone would
    // leave the size stale.
    contentDidChange();
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
    clearButtonMode_ = mode;
    contentDidChange();
}

void TextField::setSecureTextEntry(bool secure) {
    secureTextEntry_ = secure;
    // Bullets and the real characters differ in width, so the intrinsic size changes along with
    // the drawing.
    contentDidChange();
}

void TextField::setLeftView(ViewPtr view) {
    // The old view is detached only if it is still a child of this field, since it may have been
    // moved to another parent meanwhile. Setting the same view again leaves it in place. The new
    // view is not added here: layoutSubviews does that when its mode shows it.
    if (leftView_ && leftView_ != view && leftView_->superview().get() == this) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    contentDidChange();
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
    leftViewMode_ = mode;
    contentDidChange();
}

void TextField::setRightView(ViewPtr view) {
    if (rightView_ && rightView_ != view && rightView_->superview().get() == this) rightView_->removeFromSuperview();
    rightView_ = std::move(view);
    contentDidChange();
}

void TextField::setRightViewMode(TextFieldViewMode mode) {
    rightViewMode_ = mode;
    contentDidChange();
}

// ---- Geometry

graphics::EdgeInsets TextField::borderInsets() const {
    switch (borderStyle_) {
    case TextBorderStyle::None: return {};
    case TextBorderStyle::Line: return {2, 2, 2, 2};
    case TextBorderStyle::Bezel: return {3, 3, 3, 3};
    case TextBorderStyle::RoundedRect: return {7, 7, 7, 7};
    }
    // Reached only by a value outside the enumerators, which is treated as having no border.
    return {};
}

// The answer for two of the modes flips with editing_, which is why beginEditing and endEditing
// both call contentDidChange to lay out and draw again.
bool TextField::isShownInMode(TextFieldViewMode mode) const {
    switch (mode) {
    case TextFieldViewMode::Never: return false;
    case TextFieldViewMode::WhileEditing: return editing_;
    case TextFieldViewMode::UnlessEditing: return !editing_;
    case TextFieldViewMode::Always: return true;
    }
    return false;
}

bool TextField::isLeftViewShown() const { return leftView_ && isShownInMode(leftViewMode_); }

bool TextField::isRightViewShown() const { return rightView_ && isShownInMode(rightViewMode_); }

bool TextField::isClearButtonShown() const { return hasText() && isShownInMode(clearButtonMode_); }

// Each shown item can only narrow the area, and the border inset is not added on top of a side
// view. With bounds 200 by 31, a rounded border and a 20-wide left view, left is max(7, 20) = 20.
// A clear button starting at 176 makes right min(193, 176) = 176, so the text gets 156 by 17.
// Widths and heights that would be negative become 0.
graphics::Rect TextField::textArea(const graphics::Rect& bounds) const {
    const graphics::EdgeInsets insets = borderInsets();
    double left = bounds.minX() + insets.left;
    double right = bounds.maxX() - insets.right;
    if (isLeftViewShown()) left = std::max(left, leftViewRectForBounds(bounds).maxX());
    if (isRightViewShown()) right = std::min(right, rightViewRectForBounds(bounds).minX());
    if (isClearButtonShown()) right = std::min(right, clearButtonRectForBounds(bounds).minX());
    const double top = bounds.minY() + insets.top;
    return {left, top, std::max(0.0, right - left), std::max(0.0, bounds.height() - insets.top - insets.bottom)};
}

graphics::Rect TextField::textRectForBounds(const graphics::Rect& bounds) const { return textArea(bounds); }

graphics::Rect TextField::editingRectForBounds(const graphics::Rect& bounds) const { return textArea(bounds); }

// Through textRectForBounds, as the platform does: a subclass that insets its
// text insets its placeholder alike, so nothing moves when typing starts.
graphics::Rect TextField::placeholderRectForBounds(const graphics::Rect& bounds) const {
    return textRectForBounds(bounds);
}

// Worked out from the right edge inwards. In bounds 200 by 31 without a right view, right is 195
// and the button is at x 176, y 6. A shown 30-wide right view starts at 170, which moves the
// button to x 146.
graphics::Rect TextField::clearButtonRectForBounds(const graphics::Rect& bounds) const {
    const double edge = isRightViewShown() ? rightViewRectForBounds(bounds).minX() : bounds.maxX();
    const double right = edge - ClearButtonMargin;
    return {right - ClearButtonSize, bounds.midY() - ClearButtonSize / 2, ClearButtonSize, ClearButtonSize};
}

// The size comes from the view's own bounds, so the field never stretches it. A view taller than
// the field sticks out equally above and below.
graphics::Rect TextField::leftViewRectForBounds(const graphics::Rect& bounds) const {
    if (!leftView_) return {};
    const graphics::Size size = leftView_->bounds().size;
    return {bounds.minX(), bounds.midY() - size.height / 2, size.width, size.height};
}

graphics::Rect TextField::rightViewRectForBounds(const graphics::Rect& bounds) const {
    if (!rightView_) return {};
    const graphics::Size size = rightView_->bounds().size;
    return {bounds.maxX() - size.width, bounds.midY() - size.height / 2, size.width, size.height};
}

// Text 52.3 wide in a font with a 20.3 line height, in a rounded border, gives 53 + 14 = 67 by 21
// + 14 = 35. A shown 24 by 30 left view makes it 91 by 44, because the taller of line and view is
// taken before the insets are added. Rounding up keeps fractional text from being cut.
graphics::Size TextField::intrinsicContentSize() const {
    const auto placeholder = attributedPlaceholder();
    const graphics::AttributedText shown = hasText() || !placeholder ? displayedText() : *placeholder;
    const graphics::EdgeInsets insets = borderInsets();
    double width = std::ceil(graphics::TextLayout(shown).size().width) + insets.left + insets.right;
    double height = std::ceil(font().lineHeight());
    const auto addSideView = [&](const ViewPtr& view, bool shown) {
        if (!shown) return;
        width += view->bounds().width();
        height = std::max(height, view->bounds().height());
    };
    addSideView(leftView_, isLeftViewShown());
    addSideView(rightView_, isRightViewShown());
    return {width, height + insets.top + insets.bottom};
}

graphics::Size TextField::sizeThatFits(graphics::Size /*size*/) const { return intrinsicContentSize(); }

void TextField::layoutSubviews() {
    Control::layoutSubviews();
    const graphics::Rect bounds = this->bounds();
    placeSideView(leftView_, isLeftViewShown(), leftViewRectForBounds(bounds));
    placeSideView(rightView_, isRightViewShown(), rightViewRectForBounds(bounds));
}

// A hidden view leaves the hierarchy but stays owned by its member, so it can return when the mode
// allows. It is added only when it is not already a child, which avoids repeated insertion at each
// layout pass.
void TextField::placeSideView(const ViewPtr& view, bool shown, const graphics::Rect& frame) {
    if (!view) return;
    if (!shown) {
        if (view->superview().get() == this) view->removeFromSuperview();
        return;
    }
    if (view->superview().get() != this) addSubview(view);
    view->setFrame(frame);
}

// ---- Drawing

graphics::AttributedText TextField::displayedText() const {
    if (!secureTextEntry_) return content_.attributedText();
    std::string bullets;
    // Counts characters, not bytes, so an accented letter or an emoji sequence gets a single
    // bullet.
    for (std::size_t i = content_.characterCount(); i > 0; --i) bullets += kBullet;
    return graphics::AttributedText(bullets, content_.typingAttributes());
}

void TextField::drawRect(const graphics::Rect& /*rect*/) {
    // Comes first because the rounded style fills its shape with white, which would cover text
    // drawn earlier.
    drawBorder();
    const graphics::Rect bounds = this->bounds();
    if (hasText()) {
        drawTextInRect(editing_ ? editingRectForBounds(bounds) : textRectForBounds(bounds));
    } else if (placeholder_) {
        drawPlaceholderInRect(placeholderRectForBounds(bounds));
    }
    if (editing_ && caret_.isShown()) drawCaret();
    if (isClearButtonShown()) drawClearButton();
}

// Passing editing_ as showsEnd makes a long line scroll while editing and truncate otherwise.
void TextField::drawTextInRect(const graphics::Rect& rect) { drawLine(displayedText(), rect, editing_); }

void TextField::drawPlaceholderInRect(const graphics::Rect& rect) {
    if (const auto placeholder = attributedPlaceholder()) drawLine(*placeholder, rect, false);
}

// Lays out one line and finds its origin. Callers that draw, place the caret or map a tap must
// pass the same text, rectangle and caret offset, or their results will not line up.
TextField::PlacedLine TextField::placeLine(const graphics::AttributedText& text, const graphics::Rect& rect,
                                           bool showsEnd, std::optional<std::size_t> caretIndex) const {
    // Placed here, so the layout sets the line flush left and cuts its tail.
    const auto line = EditableText::restyled(text, [](graphics::TextAttributes& attributes) {
        attributes.paragraphStyle.alignment = graphics::TextAlignment::Left;
        attributes.paragraphStyle.lineBreakMode = graphics::LineBreakMode::TruncateTail;
    });
    // Measured without a width limit, to learn whether the line overflows before choosing between
    // scrolling and truncating.
    const double naturalWidth = graphics::TextLayout(line, {}, 1).size().width;
    const bool scrolls = showsEnd && naturalWidth > rect.width();
    // A scrolling line is laid out at the same zero width as the measurement above, so its tail is
    // kept; otherwise the rectangle's width makes the layout truncate it.
    auto layout = std::make_shared<graphics::TextLayout>(line, graphics::Size{scrolls ? 0 : rect.width(), 0}, 1);
    const graphics::Size size = layout->size();

    graphics::TextAlignment alignment = textAlignment();
    // Natural and justified text follow the interface direction, since the layout itself was
    // forced flush left.
    if (alignment == graphics::TextAlignment::Natural || alignment == graphics::TextAlignment::Justified) {
        alignment = effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::RightToLeft
                        ? graphics::TextAlignment::Right
                        : graphics::TextAlignment::Left;
    }
    double x = rect.minX();
    // An overflowing line is pinned by its end whatever its alignment, which brings the latest
    // typing into view.
    if (scrolls || alignment == graphics::TextAlignment::Right) {
        x = rect.maxX() - size.width;
    } else if (alignment == graphics::TextAlignment::Center) {
        x += (rect.width() - size.width) / 2;
    }
    // Shifts the line right just enough to reveal a caret hidden on the left. In a rectangle from
    // 10 to 110, a 150-wide line starts at 110 - 150 = -40. A caret 20 into it would be at -20, so
    // x grows by 30 to -10 and the caret lands on 10.
    if (scrolls && caretIndex) {
        const double caretX = x + layout->caretRectForIndex(*caretIndex).minX();
        if (caretX < rect.minX()) x += rect.minX() - caretX;
    }
    return {std::move(layout), {x, rect.midY() - size.height / 2}, scrolls};
}

void TextField::drawLine(const graphics::AttributedText& text, const graphics::Rect& rect, bool showsEnd) const {
    const auto context = graphics::Context::current();
    if (!context || text.empty()) return;
    // While editing, the line is placed with the same caret offset drawCaret uses, so text and
    // caret scroll together.
    const bool caretKeepsPlace = showsEnd && editing_;
    const PlacedLine line =
        placeLine(text, rect, showsEnd, caretKeepsPlace ? std::optional(displayedInsertion()) : std::nullopt);
    context->saveGState();
    // Cuts the overflow at the sides only; the full height of the bounds is kept so that tall
    // glyphs are not trimmed at the text rectangle.
    if (line.scrolls) context->clipToRect({rect.minX(), bounds().minY(), rect.width(), bounds().height()});
    line.layout->draw(*context, line.origin);
    context->restoreGState();
}

// Secure entry steps back from the insertion point one character at a time and counts the steps.
// After "aé", insertion_ is 3 bytes, two steps are counted, and the result is 2 * 3 = 6 bytes of
// bullets.
std::size_t TextField::displayedInsertion() const {
    if (!secureTextEntry_) return insertion_;
    std::size_t characters = 0;
    for (std::size_t end = insertion_; end > 0; end = EditableText::characterStart(content_.string(), end))
        ++characters;
    return characters * kBullet.size();
}

void TextField::drawCaret() const {
    const auto context = graphics::Context::current();
    if (!context) return;
    const graphics::Rect rect = editingRectForBounds(bounds());
    graphics::Rect caret;
    if (hasText()) {
        const PlacedLine line = placeLine(displayedText(), rect, true, displayedInsertion());
        caret = line.layout->caretRectForIndex(displayedInsertion()).offsetBy(line.origin.x, line.origin.y);
    } else {
        // With no text there is no line to ask, so the caret takes the font's line height and the
        // edge or centre where the first character would go.
        const double height = font().lineHeight();
        double x = rect.minX();
        const auto alignment = textAlignment();
        const bool rightToLeft = effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::RightToLeft;
        if (alignment == graphics::TextAlignment::Right ||
            (rightToLeft &&
             (alignment == graphics::TextAlignment::Natural || alignment == graphics::TextAlignment::Justified))) {
            x = rect.maxX();
        } else if (alignment == graphics::TextAlignment::Center) {
            x = rect.midX();
        }
        caret = {x, rect.midY() - height / 2, 0, height};
    }
    // Centres the caret on its position, then keeps it inside the rectangle. In one from 10 to
    // 110, a caret at 110 would start at 109 and is pulled back to 108, so both points of its
    // width show. The left edge wins if the rectangle is narrower than the caret.
    const double x = std::max(rect.minX(), std::min(caret.minX() - CaretWidth / 2, rect.maxX() - CaretWidth));
    context->saveGState();
    context->setFillColor(tintColor());
    context->fill(graphics::Rect{x, caret.minY(), CaretWidth, caret.height()});
    context->restoreGState();
}

void TextField::moveInsertionPointTo(graphics::Point point) {
    if (!hasText()) return;
    // Placed with the current insertion point, so the tap is measured against the line as it is
    // scrolled now, before the point moves.
    const PlacedLine line = placeLine(displayedText(), editingRectForBounds(bounds()), true, displayedInsertion());
    const std::size_t index = line.layout->insertionIndexAtPoint({point.x - line.origin.x, point.y - line.origin.y});
    if (secureTextEntry_) {
        // Bullets stand one for each character: count that many from the start.
        std::vector<std::size_t> starts;
        for (std::size_t end = content_.string().size(); end > 0;) {
            end = EditableText::characterStart(content_.string(), end);
            starts.push_back(end);
        }
        const std::size_t characters = index / kBullet.size();
        // starts was filled from the end, so it is read backwards. For "aé" it holds {1, 0}: a tap
        // at bullet byte 3 means one character, giving starts[0] = 1, just before the accent
        // letter. Byte 6 means two characters, which is past the list, so the point goes to the
        // end, 3.
        insertion_ = characters < starts.size() ? starts[starts.size() - 1 - characters] : content_.string().size();
    } else {
        insertion_ = std::min(index, content_.string().size());
    }
    caret_.restart();
    setNeedsDisplay();
}

void TextField::drawBorder() const {
    const auto context = graphics::Context::current();
    if (!context) return;
    // A stroke is centred on its path, so half a point of inset keeps the 1-wide line wholly
    // within the bounds.
    const graphics::Rect edge = bounds().insetBy(0.5, 0.5);
    context->saveGState();
    context->setLineWidth(1);
    switch (borderStyle_) {
    case TextBorderStyle::None: break;
    case TextBorderStyle::Line:
        context->setStrokeColor(graphics::Color::black());
        context->stroke(edge);
        break;
    case TextBorderStyle::Bezel:
        context->setStrokeColor(graphics::Color::gray());
        context->stroke(edge);
        break;
    case TextBorderStyle::RoundedRect: {
        const auto shape = graphics::Path::withRoundedRect(edge, 5, 5);
        context->setFillColor(graphics::Color::white());
        context->fill(shape);
        context->setStrokeColor(graphics::Color::white(0.8));
        context->stroke(shape);
        break;
    }
    }
    context->restoreGState();
}

void TextField::drawClearButton() const {
    const auto context = graphics::Context::current();
    if (!context) return;
    // Only the drawing is inset: the disc is 14 across inside the 19-point square, while
    // endTrackingWithTouch tests the whole square. The cross within it is 14 - 9 = 5 across.
    const graphics::Rect button = clearButtonRectForBounds(bounds()).insetBy(2.5, 2.5);
    context->saveGState();
    context->setFillColor(graphics::Color::white(0.7));
    context->fillEllipse(button);
    const graphics::Rect cross = button.insetBy(4.5, 4.5);
    context->setStrokeColor(graphics::Color::white());
    context->setLineWidth(1.5);
    context->beginPath();
    context->moveTo({cross.minX(), cross.minY()});
    context->addLineTo({cross.maxX(), cross.maxY()});
    context->moveTo({cross.maxX(), cross.minY()});
    context->addLineTo({cross.minX(), cross.maxY()});
    context->strokePath();
    context->restoreGState();
}

// ---- Typing

void TextField::insertText(const std::string& text) {
    if (!editing_ || text.empty()) return;
    // Only a lone newline counts as the return key, and it is never inserted itself.
    if (text == "\n") {
        returnKeyPressed();
        return;
    }
    replaceCharacters({insertion_, 0}, text);
}

void TextField::deleteBackward() {
    if (!editing_ || insertion_ == 0) return;
    // Finds the start of the whole character before the insertion point, so a multi-byte one is
    // removed at once instead of leaving broken UTF-8.
    const std::size_t start = EditableText::characterStart(content_.string(), insertion_);
    replaceCharacters({start, insertion_ - start}, "");
}

void TextField::replaceCharacters(TextRange range, const std::string& replacement) {
    // Keeps the field alive to the end of the call, since the delegate or an event handler may
    // drop the last other reference to it.
    const auto self = sharedSelf<TextField>();
    if (const auto delegate = delegate_.lock();
        delegate && !delegate->textFieldShouldChangeCharactersInRange(*this, range, replacement))
        return;
    // Taken after the delegate has answered and before the text changes, as the delegate may have
    // shortened the text. Inserting a two-byte "é" at 1 in "abc" leaves insertion_ at 1 + 2 = 3; a
    // deletion has an empty replacement and leaves it at start.
    const std::size_t start = std::min(range.location, content_.string().size());
    content_.replaceRange(range, replacement);
    insertion_ = start + replacement.size();
    textDidChangeByUser();
}

// The common end of edits made by the user. The caret restarts and the refresh is requested before
// anyone is told, so handlers see the finished state. The notification goes out after the control
// event.
void TextField::textDidChangeByUser() {
    if (editing_) caret_.restart();
    contentDidChange();
    sendActionsForControlEvents(ControlEventEditingChanged);
    foundation::NotificationCenter::defaultCenter()->post(kTextDidChangeNotification, sharedSelf<TextField>());
}

// Needed wherever a change can affect size or visibility: going from empty to non-empty text, for
// instance, can bring in the clear button and narrow the text area.
void TextField::contentDidChange() {
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::returnKeyPressed() {
    const auto self = sharedSelf<TextField>();
    if (const auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldReturn(*this)) return;
    // Read before the event is sent, so a handler that adds or removes targets cannot change
    // whether this press ends editing.
    const bool dismisses = (allControlEvents() & ControlEventEditingDidEndOnExit) != 0;
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    if (dismisses) resignFirstResponder();
}

void TextField::clearButtonTapped() {
    const auto self = sharedSelf<TextField>();
    // Clearing from an idle field begins editing first. If that is refused, the text stays and
    // textFieldShouldClear is not asked.
    if (!editing_ && !becomeFirstResponder()) return;
    if (const auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldClear(*this)) return;
    // Checked after the delegate calls, which may have emptied the text already; in that case no
    // change is reported.
    if (!hasText()) return;
    content_.setString("");
    insertion_ = 0;
    textDidChangeByUser();
}

// ---- Responder

bool TextField::canBecomeFirstResponder() const { return isEnabled(); }

bool TextField::becomeFirstResponder() {
    // Returning early keeps the delegate and the begin events from running a second time for a
    // field that already has focus.
    if (isFirstResponder()) return true;
    const auto window = this->window();
    if (!window || !canBecomeFirstResponder()) return false;
    const auto self = sharedSelf<TextField>();
    if (const auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldBeginEditing(*this)) return false;
    // Lives until the function returns, so it spans the focus change and the callbacks made by
    // beginEditing.
    const Keyboard::Hold hold(window);
    // Editing starts only once the base class has accepted the focus change; on failure, editing_
    // and the text state are untouched.
    if (!Control::becomeFirstResponder()) return false;
    beginEditing();
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    const auto self = sharedSelf<TextField>();
    // A refusal leaves focus and editing as they were. This is the only place the question is
    // asked, so endEditing called directly cannot be refused.
    if (const auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldEndEditing(*this)) return false;
    const Keyboard::Hold hold(window());
    if (!Control::resignFirstResponder()) return false;
    endEditing();
    return true;
}

void TextField::beginEditing() {
    // Set before the refresh and the callbacks, so isEditing() is already true for the delegate
    // and the mode checks use the new state.
    editing_ = true;
    insertion_ = content_.string().size();
    caret_.restart();
    contentDidChange();
    if (const auto delegate = delegate_.lock()) delegate->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
}

void TextField::endEditing() {
    // Both resignFirstResponder and willMoveToWindow lead here; the guard keeps the end callbacks
    // from being sent twice.
    if (!editing_) return;
    editing_ = false;
    caret_.stop();
    contentDidChange();
    if (const auto delegate = delegate_.lock()) delegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
}

void TextField::willMoveToWindow(const std::shared_ptr<Window>& newWindow) {
    Control::willMoveToWindow(newWindow);
    // Taken out of the window while editing: the window dropped the field
    // as first responder even if its delegate refused.
    if (editing_ && !isFirstResponder()) endEditing();
}

void TextField::endTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event) {
    Control::endTrackingWithTouch(touch, event);
    const graphics::Point point = touch->locationInView(this);
    // The release point decides: a touch that slid off the field neither clears nor begins
    // editing.
    if (!bounds().containsPoint(point)) return;
    // Tested before focus, and only while the button is shown, so the same spot otherwise counts
    // as a tap in the text.
    if (isClearButtonShown() && clearButtonRectForBounds(bounds()).containsPoint(point)) {
        clearButtonTapped();
        return;
    }
    // beginEditing puts the insertion point at the end, so the tap is applied afterwards. editing_
    // is checked again because a begin callback may have ended editing although
    // becomeFirstResponder returned true.
    if (becomeFirstResponder() && editing_) moveInsertionPointTo(point);
}

void TextField::tintColorDidChange() {
    Control::tintColorDidChange();
    // The caret is the only thing drawn here in the tint colour, and it shows only while editing.
    if (editing_) setNeedsDisplay();
}

} // namespace ui
