/*
 * Sets up a font-scaling label for constraint layout and measures the height its text needs at a
 * given width. The constructor applies the shared settings and a body font; titleLabel then
 * replaces the font alone.
 */
#include "controls/Views/OVDFormView/UIKitSubclasses/OVDLabel.h"

#include "controls/Helpers/FontOVDFormView.h"

#include <limits>

namespace {

// The fallback size counts only when font is missing: a title label then starts from the 13-point
// system font, which still goes through ovd_dynamicFont.
graphics::Font scaled(const std::optional<graphics::Font>& font, double fallbackSize, graphics::FontTextStyle style) {
    return ovd_dynamicFont(font ? *font : graphics::Font::systemFont(fallbackSize), style);
}

} // namespace

OVDLabel::OVDLabel() {
    setAdjustsFontForContentSizeCategory(true);
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setFont(scaled(ovd_openSans(), 16, graphics::FontTextStyle::Body));
}

std::shared_ptr<OVDLabel> OVDLabel::titleLabel() {
    auto label = std::make_shared<OVDLabel>();
    label->setFont(scaled(ovd_titleFont(), 13, graphics::FontTextStyle::Callout));
    return label;
}

double OVDLabel::heightOfLabelConstrainedToWidth(double width) const {
    if (!text()) return 0;
    graphics::TextAttributes attributes;
    attributes.font = font();
    const graphics::AttributedText measured(*text(), attributes);
    return measured.boundingRect({width, std::numeric_limits<double>::max()}).height();
}
