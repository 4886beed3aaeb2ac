/*
 * Makes a single-line label ask for room around its text and round its ends at each layout.
 */
#include "Classes/MapScreen/Base/OVDInsetPillLabel.h"

OVDInsetPillLabel::OVDInsetPillLabel() : OVDInsetPillLabel(graphics::Rect{}) {}

OVDInsetPillLabel::OVDInsetPillLabel(const graphics::Rect& frame) : ui::Label(frame) {
    setNumberOfLines(1);
    setTextAlignment(graphics::TextAlignment::Center);
    setClipsToBounds(true);
}

graphics::Size OVDInsetPillLabel::intrinsicContentSize() const {
    const graphics::Size text = ui::Label::intrinsicContentSize();
    // A text of 40 by 16 points asks for 52 by 28.
    return {text.width + 2 * Inset, text.height + 2 * Inset};
}

void OVDInsetPillLabel::layoutSubviews() {
    ui::Label::layoutSubviews();
    // A height of 28 gives a radius of 14.
    layer()->setCornerRadius(frame().height() / 2);
}
