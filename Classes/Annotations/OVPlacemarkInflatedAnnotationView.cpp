/*
 * Draws an enlarged map pin with a glyph, a tail, a dot and, while highlighted, a name under it.
 * Changing the highlight or collision flag runs a relayout, which measures the view again through
 * sizeThatFits. That measuring leaves the label's rectangle in textRect_, and drawRect and
 * drawingKey read it later, so a measuring has to come between a flag change and the next drawing.
 * shouldDrawLabel is the one test that measuring, drawing and the image key share, which keeps the
 * three in agreement.
 */
#include "Classes/Annotations/OVPlacemarkInflatedAnnotationView.h"

#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Graphics/Path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>
#include <typeinfo>

namespace {

// The glyph's margin inside the circle.
constexpr double kIconInset = 2;

} // namespace

OVPlacemarkInflatedAnnotationView::OVPlacemarkInflatedAnnotationView(OVAnnotationPtr annotation,
                                                                     std::string reuseIdentifier)
    : OVPlacemarkAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    setUpPin();
}

OVPlacemarkInflatedAnnotationView::OVPlacemarkInflatedAnnotationView(OVAnnotationPtr annotation,
                                                                     std::string reuseIdentifier, UncheckedInflated)
    : OVPlacemarkAnnotationView(std::move(annotation), std::move(reuseIdentifier), UncheckedAnnotation{}) {
    setUpPin();
}

// Shared by both constructors. The two flags already start false, so their setters return early
// and no relayout runs during construction.
void OVPlacemarkInflatedAnnotationView::setUpPin() {
    setFrame({0, 0, OVPlacemarkCircleDiameter, estimatedHeight()});
    textRect_ = {};
    setHighlightCollision(false);
    setHighlighted(false);
}

double OVPlacemarkInflatedAnnotationView::estimatedHeight() {
    return OVPlacemarkCircleDiameter + OVPlacemarkTailHeight + OVPlacemarkBuffer +
           OVPlacemarkCircleDiameter / OVPlacemarkTinyDivisor;
}

// The tail and dot terms cancel out, leaving -(52 + 2) = -54. The label's height plays no part, so
// showing a name does not change the offset.
graphics::Point OVPlacemarkInflatedAnnotationView::centerOffset() const {
    return {0, -(estimatedHeight() - OVPlacemarkTailHeight - OVPlacemarkCircleDiameter / OVPlacemarkTinyDivisor)};
}

// Callers store the new flag first, because sizeToFit measures with it.
void OVPlacemarkInflatedAnnotationView::relayout() {
    setNeedsDisplay();
    setNeedsLayout();
    sizeToFit();
    layoutIfNeeded();
}

void OVPlacemarkInflatedAnnotationView::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    relayout();
}

void OVPlacemarkInflatedAnnotationView::setHighlightCollision(bool colliding) {
    if (colliding == highlightCollision_) return;
    highlightCollision_ = colliding;
    relayout();
}

// Also false for an empty name, so a highlighted pin without text keeps its plain size.
bool OVPlacemarkInflatedAnnotationView::shouldDrawLabel() const {
    return isHighlighted() && !text().empty() && !isHighlightColliding();
}

graphics::Rect OVPlacemarkInflatedAnnotationView::labelRect() const {
    if (!shouldDrawLabel()) return {};
    return measuredTextRect();
}

graphics::ImagePtr OVPlacemarkInflatedAnnotationView::iconForPlacemark(const OVPlacemark* placemark) const {
    if (!placemark) return nullptr;
    // Drawn from the icon font at the size it is shown at, so it is not resampled.
    const double side = OVPlacemarkCircleDiameter - 2 * kIconInset;
    return OVResources::mapIconNamed(placemark->type(), {side, side}, std::nullopt, std::nothrow);
}

// For a width of 58 the circle's square starts at (3, 3), and the inset gives a 48-point square at
// (5, 5), the size iconForPlacemark asks for. A wider view, grown for a long name, keeps the glyph
// centred over the pin.
graphics::Rect OVPlacemarkInflatedAnnotationView::iconSquare(double width) {
    const graphics::Rect circle = OV_CGRectAdjustedToScreenPixels(
        {(width - OVPlacemarkCircleDiameter) / 2, 3, OVPlacemarkCircleDiameter, OVPlacemarkCircleDiameter});
    return circle.insetBy(kIconInset, kIconInset);
}

// Ignores the proposed size and, though const, refreshes textRect_ for the drawing. The base is 58
// wide, the 52-point circle with 3 points on either side, and about 73.8 high. A label of 80 by 14
// makes it 80 wide and 73.8 + 14 + 6 = 93.8 high.
graphics::Size OVPlacemarkInflatedAnnotationView::sizeThatFits(graphics::Size) const {
    graphics::Size size{58, estimatedHeight() + 6};
    if (shouldDrawLabel()) {
        textRect_ = labelRect();
        size.width = std::max(size.width, textRect_.size.width);
        size.height += textRect_.size.height + 6;
    } else {
        textRect_ = {};
    }
    return size;
}

void OVPlacemarkInflatedAnnotationView::drawRect(const graphics::Rect& rect) {
    auto context = graphics::Context::current();
    if (!context) return;
    // Horizontal positions are taken from the middle, since a long name can make the view wider
    // than the pin. Vertical ones are fixed from the top: circle 3 to 55, tail tip at 63, dot from
    // 65 to about 70.8.
    const double cx = rect.size.width / 2;
    // The shadow lasts until the restore below, so the pin and the dot cast it but the glyph and
    // the label do not.
    context->saveGState();
    context->setShadow({0, 0}, OVPlacemarkDropShadowBlur, graphics::Color::rgba(0, 0, 0, static_cast<float>(0.35)));
    context->setFillColor(iconBackgroundColor());
    graphics::Path pin;
    // All round the circle but for an 18° gap at the bottom, where the tail starts.
    pin.addArc({cx, 29}, OVPlacemarkCircleRadius, 0.45 * std::numbers::pi, -1.45 * std::numbers::pi, false);
    // The arc ends left of the bottom, so the tail runs from left to tip to right. Its upper
    // corners at 53 lie inside the circle, whose lowest point is 55, which leaves no notch at the
    // joint.
    pin.lineTo({cx - 4, 53});
    pin.lineTo({cx, 63});
    pin.lineTo({cx + 4, 53});
    pin.closeSubpath();
    context->fill(pin);
    const double dot = OVPlacemarkCircleDiameter / OVPlacemarkTinyDivisor;
    context->fillEllipse({cx - dot / 2, 65, dot, dot});
    context->restoreGState();

    if (icon()) drawIcon(*context, iconSquare(rect.size.width), graphics::Color::white());
    if (shouldDrawLabel()) {
        graphics::Rect label = OV_CGRectAdjustedToScreenPixels(textRect_);
        // With the default offset of 6 the label's top is at about 73.8, 3 points below the dot,
        // and the 6 points added last in sizeThatFits stay free beneath it.
        drawTextLabelWith(label,
                          {rect.size.width / 2 - textRect_.size.width / 2, estimatedHeight() + textOffsetFromBottom()});
    }
}

std::optional<std::string> OVPlacemarkInflatedAnnotationView::drawingKey() const {
    // A subclass may draw something else, so only this exact class shares images; others get no
    // key.
    if (typeid(*this) != typeid(OVPlacemarkInflatedAnnotationView)) return std::nullopt;
    if (!shouldDrawLabel()) return "inflated," + look();
    char label[128];
    // The label's rectangle belongs in the key because drawRect centres the name with it. 17
    // significant digits tell any two different doubles apart. The longest result is 18 + 4 * 25 =
    // 118 characters, which fits the buffer.
    std::snprintf(label, sizeof label, "inflated-labelled,%.17g,%.17g,%.17g,%.17g,", textRect_.origin.x,
                  textRect_.origin.y, textRect_.size.width, textRect_.size.height);
    return label + look();
}

void OVPlacemarkInflatedAnnotationView::prepareForReuse() {
    OVPlacemarkAnnotationView::prepareForReuse();
    textRect_ = {};
    // The highlight is cleared before the collision. In the other order, a pin that was both would
    // for a moment qualify for its label and be measured with it.
    setHighlighted(false);
    setHighlightCollision(false);
}

std::string OVPlacemarkInflatedAnnotationView::description() const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer,
                  "<OVPlacemarkInflatedAnnotationView %p title: ", static_cast<const void*>(this));
    // The name is appended as a string, outside the fixed buffer, so a long one is not cut off.
    return buffer + text() + " highlighting: " + std::to_string(isHighlighted() ? 1 : 0) +
           ", highlightCollision: " + std::to_string(isHighlightColliding() ? 1 : 0);
}
