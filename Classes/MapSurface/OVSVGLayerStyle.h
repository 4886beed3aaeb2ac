#pragma once

#include "Classes/MapSurface/OVSVGLayerStyleLimitation.h"
#include "EmbeddedLibs/svgreader/SVGShapeElement.h"
#include "Platform/Foundation/Coding.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Size.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class ShapeLayer;
}

// The drawing style of one floor-plan group, copied from the group's first
// shape layer, with sixteen zoom-level records (OVSVGLayerStyleLimitation)
// that say, per drawing zoom level 0 to 15, whether the group is drawn,
// whether its textures are, and how its line width scales. The disabled
// flags and the line-width scale answer from the record the last
// setZoomLevel chose.
//
// Textures are map textures of the kit's resources, named by the layer's
// style keys "fill-texture" and "stroke-texture"; a texture that is missing
// or too large is logged and left out (the group draws without it).
//
// No lock of its own: the owning map changes a style only under its group
// lock.
class OVSVGLayerStyle : public foundation::Object, public foundation::Coding {
public:
    static constexpr std::size_t zoomLevelCount = 16;

    OVSVGLayerStyle() = default;

    // A style with the defaults.
    static std::shared_ptr<OVSVGLayerStyle> style();
    // A style copied from the layer; nullptr for none.
    static std::shared_ptr<OVSVGLayerStyle> fromCAShapeLayer(const std::shared_ptr<const ui::ShapeLayer>& layer);
    // The style the shape's layer would give (fromCAShapeLayer), from the
    // shape's paint.
    static std::shared_ptr<OVSVGLayerStyle> fromShapePaint(const OV_SVGShapeElement::Paint& paint);

    // Replaces the sixteen records (the current one stays chosen until the
    // next setZoomLevel) and loads the textures again.
    void buildLimitationsForName(const std::string& name, double mapScale, double mapSize, graphics::Size viewport);
    // Chooses the record of `level`; a level beyond the records, or a
    // negative one, chooses the last. Before the first build there is none
    // and the level reads -1.
    void setZoomLevel(std::int32_t level);
    std::int32_t zoomLevel() const { return zoomLevel_; }

    unsigned edgeAntialiasingMask() const { return edgeAntialiasingMask_; }
    void setEdgeAntialiasingMask(unsigned mask) { edgeAntialiasingMask_ = mask; }
    const std::optional<graphics::Color>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<graphics::Color> color) { backgroundColor_ = color; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    const std::optional<graphics::Color>& borderColor() const { return borderColor_; }
    void setBorderColor(std::optional<graphics::Color> color) { borderColor_ = color; }
    float opacity() const { return opacity_; }
    void setOpacity(float opacity) { opacity_ = opacity; }
    bool shouldRasterize() const { return shouldRasterize_; }
    void setShouldRasterize(bool rasterize) { shouldRasterize_ = rasterize; }
    double rasterizationScale() const { return rasterizationScale_; }
    void setRasterizationScale(double scale) { rasterizationScale_ = scale; }

    const std::optional<graphics::Color>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<graphics::Color> color) { shadowColor_ = color; }
    float shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(float opacity) { shadowOpacity_ = opacity; }
    // Half the offset that was set (which is what archiving keeps).
    graphics::Size shadowOffset() const { return {shadowOffset_.width / 2, shadowOffset_.height / 2}; }
    void setShadowOffset(graphics::Size offset) { shadowOffset_ = offset; }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius) { shadowRadius_ = radius; }
    const std::optional<graphics::Path>& shadowPath() const { return shadowPath_; }
    void setShadowPath(std::optional<graphics::Path> path) { shadowPath_ = std::move(path); }

    const std::optional<graphics::Color>& fillColor() const { return fillColor_; }
    void setFillColor(std::optional<graphics::Color> color) { fillColor_ = color; }
    // "non-zero" or "even-odd".
    const std::optional<std::string>& fillRule() const { return fillRule_; }
    void setFillRule(std::optional<std::string> rule) { fillRule_ = std::move(rule); }
    const std::optional<graphics::Color>& strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<graphics::Color> color) { strokeColor_ = color; }
    double strokeStart() const { return strokeStart_; }
    void setStrokeStart(double start) { strokeStart_ = start; }
    double strokeEnd() const { return strokeEnd_; }
    void setStrokeEnd(double end) { strokeEnd_ = end; }
    // The width that was set times the current record's line-width scale
    // (0 without a record).
    double lineWidth() const { return lineWidth_ * lineWidthScale(); }
    void setLineWidth(double width) { lineWidth_ = width; }
    double miterLimit() const { return miterLimit_; }
    void setMiterLimit(double limit) { miterLimit_ = limit; }
    // 0 butt, 1 round, 2 square.
    std::int32_t lineCap() const { return lineCap_; }
    void setLineCap(std::int32_t cap) { lineCap_ = cap; }
    // 0 miter, 1 round, 2 bevel.
    std::int32_t lineJoin() const { return lineJoin_; }
    void setLineJoin(std::int32_t join) { lineJoin_ = join; }
    double lineDashPhase() const { return lineDashPhase_; }
    void setLineDashPhase(double phase) { lineDashPhase_ = phase; }
    const std::optional<std::vector<double>>& lineDashPattern() const { return lineDashPattern_; }
    void setLineDashPattern(std::optional<std::vector<double>> pattern) { lineDashPattern_ = std::move(pattern); }

    // The texture images that fill or stroke as repeating patterns; nullptr
    // when there is none (or it could not be loaded).
    const graphics::ImagePtr& strokePatternColor() const { return strokePatternColor_; }
    void setStrokePatternColor(graphics::ImagePtr pattern) { strokePatternColor_ = std::move(pattern); }
    const graphics::ImagePtr& fillPatternColor() const { return fillPatternColor_; }
    void setFillPatternColor(graphics::ImagePtr pattern) { fillPatternColor_ = std::move(pattern); }
    // Names of map textures in the kit's resources (not file paths).
    const std::optional<std::string>& strokeImagePath() const { return strokeImagePath_; }
    void setStrokeImagePath(std::optional<std::string> name) { strokeImagePath_ = std::move(name); }
    const std::optional<std::string>& fillImagePath() const { return fillImagePath_; }
    void setFillImagePath(std::optional<std::string> name) { fillImagePath_ = std::move(name); }

    // From the current record; off without one.
    bool shadowIsDisabled() const { return limit_ && limit_->shadowIsDisabled(); }
    bool textureIsDisabled() const { return limit_ && limit_->textureIsDisabled(); }
    bool strokeIsDisabled() const { return limit_ && limit_->strokeIsDisabled(); }
    bool layerIsDisabled() const { return limit_ && limit_->layerIsDisabled(); }
    bool fillIsDisabled() const { return limit_ && limit_->fillIsDisabled(); }
    bool opacityIsDisabled() const { return limit_ && limit_->opacityIsDisabled(); }
    // The current record's scale: 0 without one; setting it without one
    // does nothing.
    double lineWidthScale() const { return limit_ ? limit_->lineWidthScale() : 0; }
    void setLineWidthScale(double scale) {
        if (limit_) limit_->setLineWidthScale(scale);
    }

    // The records by zoom level; empty before the first build.
    const std::vector<std::shared_ptr<OVSVGLayerStyleLimitation>>& limitations() const { return limitations_; }

    static const foundation::CodingClass& codingClass();
    std::string_view codingClassName() const override { return codingClass().name; }
    // Writes every archived setting; floats in single precision, the stored
    // line width and shadow offset as set, colours as objects.
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;

private:
    static std::shared_ptr<foundation::Object> initWithCoder(foundation::KeyedUnarchiver& coder);
    void copyTextures(const std::map<std::string, std::string>& style);
    void loadTextures();

    unsigned edgeAntialiasingMask_ = 15;
    std::optional<graphics::Color> backgroundColor_ = graphics::Color::clear();
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    std::optional<graphics::Color> borderColor_ = graphics::Color::white();
    float opacity_ = 1.0f;
    bool shouldRasterize_ = true;
    double rasterizationScale_ = 1.0;
    std::optional<graphics::Color> shadowColor_ = graphics::Color::white();
    float shadowOpacity_ = 0.0f;
    graphics::Size shadowOffset_{0, -3};
    double shadowRadius_ = 3.0;
    std::optional<graphics::Path> shadowPath_;
    std::optional<graphics::Color> fillColor_ = graphics::Color::white();
    std::optional<std::string> fillRule_ = std::string("non-zero");
    std::optional<graphics::Color> strokeColor_;
    double strokeStart_ = 0;
    double strokeEnd_ = 1.0;
    double lineWidth_ = 1.0;
    double miterLimit_ = 10.0;
    std::int32_t lineCap_ = 0;
    std::int32_t lineJoin_ = 0;
    double lineDashPhase_ = 0;
    std::optional<std::vector<double>> lineDashPattern_;
    graphics::ImagePtr strokePatternColor_;
    graphics::ImagePtr fillPatternColor_;
    std::optional<std::string> strokeImagePath_;
    std::optional<std::string> fillImagePath_;
    std::int32_t zoomLevel_ = 0;

    std::vector<std::shared_ptr<OVSVGLayerStyleLimitation>> limitations_;
    std::shared_ptr<OVSVGLayerStyleLimitation> limit_;
    // The six flags as archives carry them; the flags above answer from the
    // current record instead.
    std::array<bool, 6> archivedFlags_{};
};
