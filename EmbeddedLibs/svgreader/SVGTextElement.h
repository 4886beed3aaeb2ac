#pragma once

#include "EmbeddedLibs/svgreader/SVGElement.h"
#include "EmbeddedLibs/svgreader/SVGLayeredElement.h"

#include <optional>
#include <string>

// "text": a label at ("x", "y") with the character content as its text (a
// text element with a child element keeps none). Reading sets neither the
// font family nor the size; the layer then uses the system font at 16
// points. Reads no "id": its layer has no name.
class OV_SVGTextElement : public OV_SVGElement, public SVGLayeredElement {
public:
    static constexpr double defaultFontSize = 16;

    using OV_SVGElement::OV_SVGElement;

    double x() const { return x_; }
    void setX(double x) { x_ = x; }
    double y() const { return y_; }
    void setY(double y) { y_ = y; }
    const std::optional<std::string>& fontFamily() const { return fontFamily_; }
    void setFontFamily(std::optional<std::string> family) { fontFamily_ = std::move(family); }
    // 0: not set.
    double fontSize() const { return fontSize_; }
    void setFontSize(double size) { fontSize_ = size; }

    bool shouldStoreContent() const override { return true; }
    void parseAttributes(const OV_SVGAttributes& attributes) override;

    const SVGLayeredElement* layered() const override { return this; }
    // A text layer with the frame (x, y) and the measured size of the text,
    // left aligned, in black.
    ui::LayerPtr layer() const override;
    // Places what a file nests inside the element where it was drawn.
    void layoutLayer(ui::Layer& layer) const override { moveSublayersIntoFrame(layer); }

private:
    double x_ = 0;
    double y_ = 0;
    std::optional<std::string> fontFamily_;
    double fontSize_ = 0;
};
