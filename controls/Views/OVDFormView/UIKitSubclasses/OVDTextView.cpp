/*
 * Keeps a placeholder label in step with a text view's content and relays editing callbacks. User
 * edits arrive through textViewDidChange and programmatic ones through the two text setters; both
 * paths end in updatePlaceholder, which picks the fade. The relay holds its target weakly, so
 * callbacks still work once that target is gone.
 */
#include "controls/Views/OVDFormView/UIKitSubclasses/OVDTextView.h"

#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"

OVDTextView::OVDTextView() {
    layer()->setCornerRadius(6);
    setTextContainerInset({Inset, Inset, Inset, Inset});
    placeholderLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    placeholderLabel_->setTextColor(graphics::Color::lightGray());
    // Zero lifts the line limit, so a long placeholder wraps onto further lines.
    placeholderLabel_->setNumberOfLines(0);
    placeholderLabel_->setLineBreakMode(graphics::LineBreakMode::WordWrap);
}

// Setup is a separate step because setUp takes a shared pointer to the view, which does not exist
// while the constructor runs.
std::shared_ptr<OVDTextView> OVDTextView::create() {
    auto view = std::make_shared<OVDTextView>();
    view->setUp();
    return view;
}

void OVDTextView::setUp() {
    // The qualified call is needed: this class's own setDelegate hides the platform's and would
    // only fill passedDelegate_, leaving the view without the platform's callbacks.
    ui::TextView::setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(sharedSelf<OVDTextView>()));
    addSubview(placeholderLabel_);
    // Read once, so the label's margins do not follow a later change of the container inset.
    const graphics::EdgeInsets inset = textContainerInset();
    // The label stays inside the text view: its trailing edge is inset
    // like its leading one.
    ui::LayoutConstraint::activateConstraints({
        placeholderLabel_->topAnchor()->constraintEqualToAnchor(topAnchor(), inset.top),
        placeholderLabel_->leadingAnchor()->constraintEqualToAnchor(leadingAnchor(), inset.left),
        placeholderLabel_->trailingAnchor()->constraintEqualToAnchor(trailingAnchor(), -inset.right),
    });
    showPlaceholderLabel();
}

void OVDTextView::setPlaceholder(std::optional<std::string> placeholder) {
    placeholder_ = placeholder;
    // Both placeholder setters write to this one label, so the later call decides what it shows,
    // while the other stored placeholder keeps its value.
    placeholderLabel_->setText(std::move(placeholder));
    showPlaceholderLabel();
}

void OVDTextView::setAttributedPlaceholder(std::optional<graphics::AttributedText> placeholder) {
    attributedPlaceholder_ = placeholder;
    placeholderLabel_->setAttributedText(std::move(placeholder));
    showPlaceholderLabel();
}

void OVDTextView::showPlaceholderLabel() {
    if (hasText()) return;
    fadePlaceholder(1);
}

// Unlike showing, hiding does not look at the text; updatePlaceholder makes that check before
// calling it.
void OVDTextView::hidePlaceholderLabel() { fadePlaceholder(0); }

void OVDTextView::fadePlaceholder(double alpha) {
    // The animation block holds the label itself rather than this, so it does not depend on the
    // view staying alive.
    const auto label = placeholderLabel_;
    ui::ViewAnimation::animateWithDuration(FadeDuration, [label, alpha] { label->setAlpha(alpha); });
}

void OVDTextView::updatePlaceholder() {
    if (hasText()) hidePlaceholderLabel();
    else showPlaceholderLabel();
}

void OVDTextView::setText(std::string text) {
    // The new text has to be in place first, because updatePlaceholder decides by hasText.
    ui::TextView::setText(std::move(text));
    updatePlaceholder();
}

void OVDTextView::setAttributedText(graphics::AttributedText text) {
    ui::TextView::setAttributedText(std::move(text));
    updatePlaceholder();
}

bool OVDTextView::textViewShouldBeginEditing(ui::TextView& textView) {
    const auto delegate = passedDelegate_.lock();
    // Without a live delegate the answer is true, so editing is allowed by default. The locked
    // pointer keeps the delegate alive during the call.
    return !delegate || delegate->textViewShouldBeginEditing(textView);
}

void OVDTextView::textViewDidBeginEditing(ui::TextView& textView) {
    if (const auto delegate = passedDelegate_.lock()) delegate->textViewDidBeginEditing(textView);
}

bool OVDTextView::textViewShouldEndEditing(ui::TextView& textView) {
    const auto delegate = passedDelegate_.lock();
    return !delegate || delegate->textViewShouldEndEditing(textView);
}

void OVDTextView::textViewDidEndEditing(ui::TextView& textView) {
    if (const auto delegate = passedDelegate_.lock()) delegate->textViewDidEndEditing(textView);
}

bool OVDTextView::textViewShouldChangeTextInRange(ui::TextView& textView, ui::TextRange range,
                                                  const std::string& replacement) {
    const auto delegate = passedDelegate_.lock();
    return !delegate || delegate->textViewShouldChangeTextInRange(textView, range, replacement);
}

void OVDTextView::textViewDidChange(ui::TextView& textView) {
    // Runs before the relay; if the delegate then replaces the text through setText, that call
    // updates the placeholder again.
    updatePlaceholder();
    if (const auto delegate = passedDelegate_.lock()) delegate->textViewDidChange(textView);
}
