/*
 * Reads paint attributes into fields, keeps the geometry handed to loadPath, and turns both into a
 * layer. paint and framedPath derive their results from the fields on each call and store nothing,
 * so a setter used after parsing still takes effect. In several fields 0 stands for "not given",
 * and paint then leaves the default of Paint in place. layer combines the two results; a shape
 * without usable geometry still gets a layer with its paint.
 */
#include "EmbeddedLibs/svgreader/SVGShapeElement.h"

#include "EmbeddedLibs/svgreader/CGPathAdditions.h"
#include "EmbeddedLibs/svgreader/SVGDocument.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "EmbeddedLibs/svgreader/SVGNumbers.h"
#include "Platform/UI/Layers/ShapeLayer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// An opacity as the alpha byte of a colour: held to 0...1 first, so that
// out-of-range values cannot wrap around the byte.
std::uint8_t alphaFromOpacity(std::string_view text) {
    // The product is cut, not rounded: 0.5 gives 127.5 and so 127, and 1 gives 255.
    const double opacity = std::clamp(OV_SVGNumberFromString(text), 0.0, 1.0);
    return static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(opacity) * 255.0f));
}

// Empty parts are kept, so positions hold: "1,,3" gives three parts and an empty text gives one.
// The parts are views into the text and must not outlive it.
std::vector<std::string_view> splitAtCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

bool isFinite(const graphics::Rect& rect) {
    return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) && std::isfinite(rect.size.width) &&
           std::isfinite(rect.size.height);
}

// Control points included: a curve bent by an infinite control point has
// no meaningful outline.
bool hasFinitePoints(const graphics::Path& path) {
    for (const auto& element : path.elements())
        for (int i = 0; i < element.pointCount(); ++i)
            if (!std::isfinite(element.points[i].x) || !std::isfinite(element.points[i].y)) return false;
    return true;
}

std::optional<graphics::LineCap> lineCapNamed(const std::string& name) {
    if (name == "butt") return graphics::LineCap::Butt;
    if (name == "round") return graphics::LineCap::Round;
    if (name == "square") return graphics::LineCap::Square;
    return std::nullopt;
}

std::optional<graphics::LineJoin> lineJoinNamed(const std::string& name) {
    if (name == "miter") return graphics::LineJoin::Miter;
    if (name == "round") return graphics::LineJoin::Round;
    if (name == "bevel") return graphics::LineJoin::Bevel;
    return std::nullopt;
}

} // namespace

void OV_SVGShapeElement::loadPath(std::optional<graphics::Path> path) {
    if (path && !hasFinitePoints(*path)) {
        SVGLog::log("SVG contains invalid data");
        // Leads into the branch below, so a refused path also removes geometry loaded earlier.
        path.reset();
    }
    if (!path) {
        path_.reset();
        return;
    }
    // Counted only once the path is known to be kept; a shape without a document is not counted.
    if (const auto document = this->document()) document->addGeometry(path->elements().size());
    // A copy, as the path is kept for the document's life: it holds no
    // room to grow.
    path_.emplace(std::as_const(*path));
}

void OV_SVGShapeElement::parseAttributes(const OV_SVGAttributes& attributes) {
    OV_SVGElement::parseAttributes(attributes);
    attributes.find("class");
    if (const auto* opacity = attributes.find("opacity")) opacity_ = OV_SVGNumberFromString(*opacity);
    if (const auto* fill = attributes.find("fill")) readFill(*fill);
    if (const auto* texture = attributes.find("fill-texture")) {
        // Only a value that yields a url names a texture; others leave the name as it was.
        if (auto color = OV_SVGColorFromString(*texture); !color.url.empty()) fillTexture_ = std::move(color.url);
    }
    if (const auto* texture = attributes.find("stroke-texture")) {
        if (auto color = OV_SVGColorFromString(*texture); !color.url.empty()) strokeTexture_ = std::move(color.url);
    }
    // The width comes before the stroke, as readStroke works on it: a colour with width 0 gets
    // width 1, and "none" sets a given width back to 0.
    if (const auto* width = attributes.find("stroke-width")) strokeWidth_ = OV_SVGNumberFromString(*width);
    if (const auto* stroke = attributes.find("stroke")) readStroke(*stroke);
    // The opacities come after the colours, since readStroke and readFill replace the whole colour
    // and would overwrite an alpha set earlier.
    if (const auto* opacity = attributes.find("stroke-opacity")) strokeColor_.a = alphaFromOpacity(*opacity);
    if (const auto* opacity = attributes.find("fill-opacity")) fillColor_.a = alphaFromOpacity(*opacity);
    if (const auto* shadow = attributes.find("client_shadow")) readShadow(*shadow);
    if (const auto* cap = attributes.find("stroke-linecap")) lineCap_ = *cap;
    if (const auto* join = attributes.find("stroke-linejoin")) lineJoin_ = *join;
    if (const auto* limit = attributes.find("stroke-miterlimit")) miterlimit_ = OV_SVGNumberFromString(*limit);
}

// Only the start of the text is compared. Without a fill, fillColor_ keeps its value, and
// fillType_ alone tells paint to leave it out.
void OV_SVGShapeElement::readFill(const std::string& fill) {
    if (fill.starts_with("none")) {
        fillType_ = 0;
    } else if (fill.starts_with("url")) {
        SVGLog::log("Gradients are no longer supported");
        fillType_ = 0;
    } else {
        fillColor_ = OV_SVGColorFromString(fill);
        fillType_ = 1;
    }
}

void OV_SVGShapeElement::readStroke(const std::string& stroke) {
    if (stroke.starts_with("none")) {
        strokeWidth_ = 0;
        return;
    }
    strokeColor_ = OV_SVGColorFromString(stroke);
    if (strokeWidth_ == 0) strokeWidth_ = 1.0;
}

// "x,y,radius[,opacity[,colour]]"; the parts are not trimmed, and fewer
// than three change nothing.
void OV_SVGShapeElement::readShadow(const std::string& shadow) {
    const auto parts = splitAtCommas(shadow);
    if (parts.size() < 3) return;
    shadowOffset_ = {OV_SVGNumberFromString(parts[0]), OV_SVGNumberFromString(parts[1])};
    shadowRadius_ = OV_SVGNumberFromString(parts[2]);
    // The optional parts keep their former values: "2,3,4" sets offset and radius but leaves a new
    // shape's shadow opacity at 0.
    if (parts.size() >= 4) shadowOpacity_ = OV_SVGNumberFromString(parts[3]);
    if (parts.size() >= 5) shadowColor_ = OV_SVGColorFromString(parts[4]);
}

std::optional<OV_SVGShapeElement::FramedPath> OV_SVGShapeElement::framedPath() const {
    if (!path_ || path_->isEmpty()) return std::nullopt;
    const graphics::Rect bounds = path_->pathBoundingBox();
    // Finite points do not ensure a finite box: x from -1e308 to 1e308 makes a width beyond the
    // range of a double.
    if (!isFinite(bounds)) {
        SVGLog::log("SVG contains invalid data");
        return std::nullopt;
    }
    // Framing on whole units keeps the fraction in the path: in a frame starting at 10, a point at
    // 10.25 lies at 0.25.
    const graphics::Rect frame = bounds.integral();
    return FramedPath{OV_CGPathCreateByOffsettingPath(*path_, frame.minX(), frame.minY()), frame};
}

OV_SVGShapeElement::Paint OV_SVGShapeElement::paint() const {
    Paint paint;
    paint.opacity = static_cast<float>(opacity_);
    // With width 0 the line width stays at the default 1; the absent colour is what tells that
    // there is no stroke.
    if (strokeWidth_ != 0) {
        paint.lineWidth = strokeWidth_;
        paint.strokeColor = OV_CGColorWithSVGColor(strokeColor_);
    }
    paint.fillColor = fillType_ == 1 ? OV_CGColorWithSVGColor(fillColor_) : std::nullopt;
    // A pattern wins over the solid colour, and over fillType_ 0 as well.
    if (fillPattern_) paint.fillColor = fillPattern_->CGColor();
    paint.shadowOffset = shadowOffset_;
    // 0 counts as not given here and leaves the default radius 3, while the offset above is taken
    // as it is.
    if (shadowRadius_ != 0) paint.shadowRadius = shadowRadius_;
    if (shadowOpacity_ != 0) paint.shadowOpacity = static_cast<float>(shadowOpacity_);
    // A colour the layer cannot take (a url colour) casts no shadow.
    paint.shadowColor = OV_CGColorWithSVGColor(shadowColor_).value_or(graphics::Color::clear());
    if (fillTexture_) paint.style["fill-texture"] = *fillTexture_;
    if (strokeTexture_) paint.style["stroke-texture"] = *strokeTexture_;
    // An unknown name leaves the default, butt here and miter for the join below.
    if (lineCap_)
        if (const auto cap = lineCapNamed(*lineCap_)) paint.lineCap = *cap;
    if (lineJoin_)
        if (const auto join = lineJoinNamed(*lineJoin_)) paint.lineJoin = *join;
    if (miterlimit_ != 0) paint.miterLimit = miterlimit_;
    return paint;
}

ui::LayerPtr OV_SVGShapeElement::layer() const {
    auto layer = makeLayer<ui::ShapeLayer>();
    if (identifier()) layer->setName(*identifier());
    if (auto framed = framedPath()) {
        layer->setPath(std::move(framed->path));
        layer->setFrame(framed->frame);
    }
    Paint paint = this->paint();
    layer->setOpacity(paint.opacity);
    layer->setLineWidth(paint.lineWidth);
    layer->setStrokeColor(paint.strokeColor);
    layer->setFillColor(paint.fillColor);
    layer->setShadowOffset(paint.shadowOffset);
    layer->setShadowRadius(paint.shadowRadius);
    layer->setShadowOpacity(paint.shadowOpacity);
    layer->setShadowColor(paint.shadowColor);
    if (!paint.style.empty()) layer->setStyle(std::move(paint.style));
    layer->setLineCap(paint.lineCap);
    layer->setLineJoin(paint.lineJoin);
    layer->setMiterLimit(paint.miterLimit);
    layer->setShouldRasterize(true);
    return layer;
}
