#pragma once

#include "EmbeddedLibs/svgreader/SVGElement.h"
#include "EmbeddedLibs/svgreader/SVGLayeredElement.h"
#include "EmbeddedLibs/svgreader/SVGPattern.h"
#include "EmbeddedLibs/svgreader/SVGUtils.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Size.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

// A shape of the floor plan: its geometry in document coordinates and its
// paint. Each subclass builds the path from its own attributes; all share
// the paint attributes and the shape layer made here.
//
// Paint attributes: "opacity", "fill" (none, a colour, or url(...), a
// gradient, which is no longer supported: no fill), "fill-texture" and
// "stroke-texture" (url(name) of a map texture), "stroke-width", "stroke"
// (none, or a colour; a stroke of width 0 gets width 1), "stroke-opacity"
// and "fill-opacity" (held to 0...1, then the colour's alpha), the drop
// shadow "client_shadow" (x,y,radius[,opacity[,colour]]), "stroke-linecap",
// "stroke-linejoin" and "stroke-miterlimit".
class OV_SVGShapeElement : public OV_SVGElement, public SVGLayeredElement {
public:
    using OV_SVGElement::OV_SVGElement;

    // How the shape is painted, as its layer takes it (a shape layer's
    // defaults where the shape sets nothing), and as a plan drawn without
    // layers takes it.
    struct Paint {
        double opacity = 1;
        std::optional<graphics::Color> fillColor;
        std::optional<graphics::Color> strokeColor;
        double lineWidth = 1;
        graphics::LineCap lineCap = graphics::LineCap::Butt;
        graphics::LineJoin lineJoin = graphics::LineJoin::Miter;
        double miterLimit = 10;
        graphics::Size shadowOffset{0, -3};
        double shadowRadius = 3;
        double shadowOpacity = 0;
        graphics::Color shadowColor = graphics::Color::clear();
        // The texture names, under "fill-texture" and "stroke-texture".
        std::map<std::string, std::string> style;
    };

    // 0 no fill, 1 solid fill.
    std::int32_t fillType() const { return fillType_; }
    void setFillType(std::int32_t type) { fillType_ = type; }
    double opacity() const { return opacity_; }
    void setOpacity(double opacity) { opacity_ = opacity; }
    const OV_SVGColor& fillColor() const { return fillColor_; }
    void setFillColor(OV_SVGColor color) { fillColor_ = std::move(color); }
    const std::shared_ptr<OV_SVGPattern>& fillPattern() const { return fillPattern_; }
    void setFillPattern(std::shared_ptr<OV_SVGPattern> pattern) { fillPattern_ = std::move(pattern); }
    // 0 means no stroke.
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double width) { strokeWidth_ = width; }
    const OV_SVGColor& strokeColor() const { return strokeColor_; }
    void setStrokeColor(OV_SVGColor color) { strokeColor_ = std::move(color); }
    graphics::Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(graphics::Size offset) { shadowOffset_ = offset; }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius) { shadowRadius_ = radius; }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity) { shadowOpacity_ = opacity; }
    const OV_SVGColor& shadowColor() const { return shadowColor_; }
    void setShadowColor(OV_SVGColor color) { shadowColor_ = std::move(color); }
    const std::optional<std::string>& fillTexture() const { return fillTexture_; }
    void setFillTexture(std::optional<std::string> name) { fillTexture_ = std::move(name); }
    const std::optional<std::string>& strokeTexture() const { return strokeTexture_; }
    void setStrokeTexture(std::optional<std::string> name) { strokeTexture_ = std::move(name); }
    // Cap and join names as written.
    const std::optional<std::string>& lineCap() const { return lineCap_; }
    void setLineCap(std::optional<std::string> cap) { lineCap_ = std::move(cap); }
    const std::optional<std::string>& lineJoin() const { return lineJoin_; }
    void setLineJoin(std::optional<std::string> join) { lineJoin_ = std::move(join); }
    // 0 means not given.
    double miterlimit() const { return miterlimit_; }
    void setMiterlimit(double limit) { miterlimit_ = limit; }

    // The geometry in document coordinates; none until built.
    const std::optional<graphics::Path>& path() const { return path_; }
    // The path as the shape's layer holds it, relative to the layer's frame
    // (the integral tight bounding box of the geometry), and that frame; none
    // for a shape without geometry or whose bounding box is not finite
    // (which logs "SVG contains invalid data").
    struct FramedPath {
        graphics::Path path;
        graphics::Rect frame;
    };
    std::optional<FramedPath> framedPath() const;
    Paint paint() const;

    // Keeps the path (none clears it), counting its elements against the
    // document's reading limit. A path with a point that is not finite is
    // refused: "SVG contains invalid data", and the shape has no geometry.
    void loadPath(std::optional<graphics::Path> path);

    void parseAttributes(const OV_SVGAttributes& attributes) override;

    const SVGLayeredElement* layered() const override { return this; }
    const OV_SVGShapeElement* shape() const override { return this; }
    // A shape layer named by the identifier: its frame the integral tight
    // bounding box of the path, its path relative to that frame, with the
    // paint (the style keys "fill-texture" and "stroke-texture" holding the
    // texture names); marked to rasterize. A shape without a framed path has
    // no path and the frame (0, 0, 0, 0).
    ui::LayerPtr layer() const override;
    // Places what a file nests inside the element where it was drawn.
    void layoutLayer(ui::Layer& layer) const override { moveSublayersIntoFrame(layer); }

private:
    void readFill(const std::string& fill);
    void readStroke(const std::string& stroke);
    void readShadow(const std::string& shadow);

    std::int32_t fillType_ = 1;
    double opacity_ = 1.0;
    std::shared_ptr<OV_SVGPattern> fillPattern_;
    double strokeWidth_ = 0;
    double shadowOpacity_ = 0;
    double shadowRadius_ = 0;
    std::optional<std::string> fillTexture_;
    std::optional<std::string> strokeTexture_;
    std::optional<std::string> lineCap_;
    std::optional<std::string> lineJoin_;
    double miterlimit_ = 0;
    std::optional<graphics::Path> path_;
    graphics::Size shadowOffset_;
    OV_SVGColor fillColor_ = OV_SVGColorMake(0, 0, 0, 255);
    OV_SVGColor strokeColor_ = OV_SVGColorMake(0, 0, 0, 0);
    OV_SVGColor shadowColor_ = OV_SVGColorMake(0, 0, 0, 0);
};
