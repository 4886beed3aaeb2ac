#pragma once

#include "Classes/Annotations/OVPlacemarkAnnotationView.h"

#include <string>

// The enlarged placemark marker shown while a placemark is selected or
// highlighted: a 52-point pin in the placemark's colour with a large white
// glyph, a tail and a small dot under it whose top is the placemark's
// point. While highlighted, and unless its pin overlaps another highlighted
// pin, the name is drawn under the pin and the view grows to hold it.
class OVPlacemarkInflatedAnnotationView : public OVPlacemarkAnnotationView {
public:
    OVPlacemarkInflatedAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier);

    // The pin without its top margin: circle, tail, gap and dot (610 / 9).
    static double estimatedHeight();
    virtual double textOffsetFromBottom() const { return 6; }
    graphics::Point centerOffset() const override;

    virtual bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) override;
    virtual bool isHighlightColliding() const { return highlightCollision_; }
    void setHighlightCollision(bool colliding) override;
    virtual bool shouldDrawLabel() const;
    // The label's bounding rectangle when a label is shown, else zero.
    graphics::Rect labelRect() const;
    // The label rectangle of the last measuring.
    const graphics::Rect& textRect() const { return textRect_; }

    // The glyph is always painted white; setting another colour changes nothing drawn.
    graphics::Color iconColor() const override { return inflatedIconColor_.value_or(graphics::Color::white()); }
    void setIconColor(std::optional<graphics::Color> color) override { inflatedIconColor_ = color; }
    // The glyph at the 48 points it is drawn at inside the circle.
    graphics::ImagePtr iconForPlacemark(const OVPlacemark* placemark) const override;

    graphics::Size sizeThatFits(graphics::Size size) const override;
    void drawRect(const graphics::Rect& rect) override;
    void prepareForReuse() override;
    std::string description() const override;

protected:
    struct UncheckedInflated {};
    std::optional<std::string> drawingKey() const override;
    OVPlacemarkInflatedAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier, UncheckedInflated);

private:
    void setUpPin();
    void relayout();
    // Where the glyph is drawn in a view `width` wide: the circle less its margin.
    static graphics::Rect iconSquare(double width);

    mutable graphics::Rect textRect_{};
    bool highlighted_ = false;
    bool highlightCollision_ = false;
    std::optional<graphics::Color> inflatedIconColor_;
};
