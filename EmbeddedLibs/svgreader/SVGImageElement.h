#pragma once

#include "EmbeddedLibs/svgreader/SVGElement.h"
#include "EmbeddedLibs/svgreader/SVGLayeredElement.h"

#include <optional>
#include <string>

// "image": a rectangle ("x", "y", "width", "height") and the address "href"
// (xlink:href arrives as "href"). The image is not loaded. Reads no "id":
// its layer has no name.
class OV_SVGImageElement : public OV_SVGElement, public SVGLayeredElement {
public:
    using OV_SVGElement::OV_SVGElement;

    double x() const { return x_; }
    double y() const { return y_; }
    double width() const { return width_; }
    double height() const { return height_; }
    const std::optional<std::string>& href() const { return href_; }

    void parseAttributes(const OV_SVGAttributes& attributes) override;

    const SVGLayeredElement* layered() const override { return this; }
    // A plain layer with the frame (x, y, width, height) and no content.
    ui::LayerPtr layer() const override;
    // Places what a file nests inside the element where it was drawn.
    void layoutLayer(ui::Layer& layer) const override { moveSublayersIntoFrame(layer); }

private:
    double x_ = 0;
    double y_ = 0;
    double width_ = 0;
    double height_ = 0;
    std::optional<std::string> href_;
};
