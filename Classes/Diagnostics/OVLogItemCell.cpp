/*
 * Shows a message above a bottom line with time and domain, plus a separator and an optional
 * warning stripe. The setters only store a value and ask for layout; layoutSubviews() then derives
 * every frame afresh from the safe bounds and the current texts. Frames are worked out left to
 * right and mirrored at the end for right-to-left layouts.
 */
#include "Classes/Diagnostics/OVLogItemCell.h"

#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Screen.h"
#include "controls/Categories/ViewRightToLeft.h"
#include "controls/Categories/ViewSafeAreaInsets.h"

#include <algorithm>

namespace {

std::shared_ptr<ui::Label> footnoteLabel(graphics::TextAlignment alignment) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(graphics::Font::systemFont(14));
    label->setTextColor(graphics::Color::darkGray());
    label->setNumberOfLines(1);
    label->setTextAlignment(alignment);
    return label;
}

// The height of the label's text wrapped at `width`; 0 without text.
double textHeight(const ui::Label& label, double width) {
    // A label that was never given a text has none to measure.
    if (!label.text()) return 0;
    graphics::TextAttributes attributes;
    attributes.font = label.font();
    return graphics::AttributedText(*label.text(), attributes).boundingRect({width, 0}).height();
}

} // namespace

OVLogItemCell::OVLogItemCell(const graphics::Rect& frame)
    : ui::CollectionViewCell(frame), timestampLabel_(footnoteLabel(graphics::TextAlignment::Left)),
      domainLabel_(footnoteLabel(graphics::TextAlignment::Right)), messageLabel_(std::make_shared<ui::Label>()),
      separator_(std::make_shared<ui::View>()), warningView_(std::make_shared<ui::View>()) {
    messageLabel_->setFont(graphics::Font::systemFont(16));
    // Zero sets no limit on lines, so the message wraps to as many as it needs.
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setLineBreakMode(graphics::LineBreakMode::WordWrap);
    separator_->setBackgroundColor(graphics::Color::white(0.8));
    warningView_->setBackgroundColor(graphics::Color::orange().withAlpha(0.7));
    // The stripe lies on top of the rest.
    for (const auto& view :
         {std::static_pointer_cast<ui::View>(timestampLabel_), std::static_pointer_cast<ui::View>(domainLabel_),
          std::static_pointer_cast<ui::View>(messageLabel_), separator_, warningView_})
        contentView()->addSubview(view);
}

std::string OVLogItemCell::timestamp() const { return timestampLabel_->text().value_or(""); }

void OVLogItemCell::setTimestamp(const std::string& timestamp) {
    timestampLabel_->setText(timestamp);
    setNeedsLayout();
}

std::string OVLogItemCell::message() const { return messageLabel_->text().value_or(""); }

void OVLogItemCell::setMessage(const std::string& message) {
    messageLabel_->setText(message);
    setNeedsLayout();
}

std::string OVLogItemCell::domain() const { return domainLabel_->text().value_or(""); }

void OVLogItemCell::setDomain(const std::string& domain) {
    domainLabel_->setText(domain);
    setNeedsLayout();
}

// The stripe stays in the view tree either way; the flag takes effect at the next layout, through
// its frame.
void OVLogItemCell::setShowWarningView(bool shows) {
    showWarningView_ = shows;
    setNeedsLayout();
}

void OVLogItemCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const graphics::Rect b = safeBounds(*this);
    const double left = b.minX() + HorizontalPadding;
    const double right = b.maxX() - HorizontalPadding;
    // A bottom line label, at most as wide as the content, `x` from its width.
    const auto placeOnBottomLine = [&](ui::Label& label, auto x) {
        // Sizing to fit comes first because the frame's width is then the text's own, ready to be
        // capped. With left at 10 and right at 310, a label 340 wide is cut to 300.
        label.sizeToFit();
        const double width = std::min(label.frame().width(), right - left);
        const double height = textHeight(label, width);
        label.setFrame({x(width), b.height() - height - VerticalPadding, width, height});
    };
    placeOnBottomLine(*timestampLabel_, [&](double) { return left; });
    // The x depends on the capped width: with right at 310, a domain 80 wide starts at 230, and
    // one capped to 300 starts at 10.
    placeOnBottomLine(*domainLabel_, [&](double width) { return right - width; });
    messageLabel_->setFrame({left, VerticalPadding, right - left, textHeight(*messageLabel_, right - left)});
    // An empty frame hides the stripe. When shown, it starts at 0 rather than at the padded left
    // edge.
    warningView_->setFrame(showWarningView_ ? graphics::Rect{0, 0, WarningStripeWidth, b.height()} : graphics::Rect{});
    // One device pixel in points: at a scale of 2 this is 0.5.
    const double pixel = 1 / graphics::Screen::main()->scale();
    separator_->setFrame(
        {b.minX() + HorizontalPadding, b.minY() + b.height() - pixel, b.maxX() - HorizontalPadding, pixel});
    // Has to come last, since it mirrors the frames set above. Each pass sets them left to right
    // again, so repeated layouts do not flip them back.
    if (OVIsRightToLeft(*this)) OVFlipSubviewsRightToLeft(*contentView());
}
