/*
 * Keeps the rotation only in the view's transform, so an angle reads back normalised: 3π/2 set is
 * −π/2 read.
 */
#include "controls/Categories/ViewRotation.h"

#include <cmath>

double rotationAngle(const ui::View& view) {
    const graphics::AffineTransform transform = view.transform();
    return std::atan2(transform.b, transform.a);
}

void setRotationAngle(ui::View& view, double radians) {
    view.setTransform(graphics::AffineTransform::makeRotation(radians));
}

void UIViewRotationCategoriesInclude() {}
