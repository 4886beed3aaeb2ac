/*
 * Turns a tap into a link URL by mapping the tapped point to a character and reading that
 * character's attributes, then hands the URL to a weakly held delegate. Drawing restyles the same
 * link runs, without changing the stored text.
 */
#include "controls/Views/OVDAttributedLabel.h"

OVDAttributedLabel::OVDAttributedLabel(const graphics::Rect& frame) : ui::Label(frame) {}

std::shared_ptr<OVDAttributedLabel> OVDAttributedLabel::create(const graphics::Rect& frame) {
    // The recognizer needs the label's shared pointer as its target, which does not exist yet
    // inside the constructor.
    auto label = std::make_shared<OVDAttributedLabel>(frame);
    label->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>(label, ui::Selector(&OVDAttributedLabel::tapped)));
    return label;
}

std::optional<std::string> OVDAttributedLabel::linkAtPoint(graphics::Point point) const {
    const auto text = attributedText();
    if (!text || text->empty()) return std::nullopt;
    const auto index = characterIndexAtPoint(point);
    // A point can map to no character or to an index past the last one; neither has attributes to
    // read.
    if (!index || *index >= text->string().size()) return std::nullopt;
    return text->attributesAt(*index).link;
}

void OVDAttributedLabel::tapped(const std::shared_ptr<ui::TapGestureRecognizer>& recognizer) {
    if (!recognizer || recognizer->state() != ui::GestureRecognizerState::Recognized) return;
    const auto url = linkAtPoint(recognizer->locationInView(this));
    if (!url) return;
    if (const auto delegate = delegate_.lock()) delegate->attributedLabelDidSelectLinkWithURL(*this, *url);
}

void OVDAttributedLabel::styleDrawnRun(graphics::TextAttributes& attributes) const {
    if (!attributes.link || !isEnabled()) return;
    attributes.color = tintColor();
    attributes.underline = true;
}

void OVDAttributedLabel::tintColorDidChange() {
    ui::Label::tintColorDidChange();
    // The links take their colour from the tint, so a new tint must have the runs styled again.
    drawnStyleDidChange();
}
