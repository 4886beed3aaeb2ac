/*
 * Draws the hairline between two step cards, placing it again at each layout pass from the current
 * bounds, safe area and screen scale.
 */
#include "Classes/Directions/OVDirectionsSeparatorView.h"

#include "Platform/Graphics/Screen.h"
#include "controls/Categories/ViewSafeAreaInsets.h"

#include <cmath>

OVDirectionsSeparatorView::OVDirectionsSeparatorView(const graphics::Rect& frame) : ui::CollectionReusableView(frame) {
    separator_ = std::make_shared<ui::View>();
    separator_->setBackgroundColor(graphics::Color::black().withAlpha(0.15));
}

void OVDirectionsSeparatorView::layoutSubviews() {
    ui::CollectionReusableView::layoutSubviews();
    // Joins here: a view cannot take subviews before it is owned.
    if (!separator_->superview()) addSubview(separator_);
    const double pixel = 1 / graphics::Screen::main()->scale();
    const graphics::Rect safe = safeBounds(*this);
    // Rounding puts the left edge on a whole point: a width of 25 gives 13, not 12.5.
    separator_->setFrame({std::round(bounds().size.width / 2), safe.origin.y, pixel, safe.size.height});
}
