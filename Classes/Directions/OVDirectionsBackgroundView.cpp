/*
 * Paints a grey band and keeps a hairline on its bottom edge, placed anew on each layout pass.
 */
#include "Classes/Directions/OVDirectionsBackgroundView.h"

#include "Platform/Graphics/Screen.h"
#include "controls/Categories/ViewSafeAreaInsets.h"
#include "controls/Helpers/OVDTheme.h"

OVDirectionsBackgroundView::OVDirectionsBackgroundView(const graphics::Rect& frame)
    : ui::CollectionReusableView(frame) {
    setBackgroundColor(OVDTheme::directionsGray());
    separator_ = std::make_shared<ui::View>();
    separator_->setBackgroundColor(graphics::Color::black().withAlpha(0.15));
}

void OVDirectionsBackgroundView::layoutSubviews() {
    ui::CollectionReusableView::layoutSubviews();
    // Joins here: a view cannot take subviews before it is owned.
    if (!separator_->superview()) addSubview(separator_);
    // At a screen scale of 3 one device pixel is 1/3 point, so in a band 120 points high the line
    // starts at y = 119.67, just inside the edge.
    const double pixel = 1 / graphics::Screen::main()->scale();
    const graphics::Rect safe = safeBounds(*this);
    separator_->setFrame({safe.origin.x, bounds().maxY() - pixel, safe.size.width, pixel});
}
