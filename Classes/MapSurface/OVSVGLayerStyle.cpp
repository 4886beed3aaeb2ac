/*
 * Builds a group's drawing style from a shape layer, a shape's paint or an archive, and writes one
 * back to an archive. The three sources start from the same member defaults and overwrite what
 * they know, with caps and joins held as numbers and floats narrowed through one range check.
 * Texture names and texture images are kept apart: an archive carries only the names, and the
 * images are looked up again from them when the zoom-level records are built. A decoded style has
 * no records, so buildLimitationsForName and then setZoomLevel must run before its line width
 * reads other than 0.
 */
#include "Classes/MapSurface/OVSVGLayerStyle.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Platform/Graphics/CodableColor.h"
#include "Platform/UI/Layers/ShapeLayer.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <new>

namespace {

// The order matches archivedFlags_ by index, and encoding and decoding both walk the two together.
// Reordering one without the other would swap flags, and a changed string would no longer find its
// value in archives already written.
const char* const kFlagKeys[6] = {"shadowIsDisabled", "textureIsDisabled", "strokeIsDisabled",
                                  "layerIsDisabled",  "fillIsDisabled",    "opacityIsDisabled"};

// A double as the single-precision value archives keep ("float" keys);
// beyond the float range it becomes an infinity.
double single(double value) {
    // The range is tested first because converting a double beyond float's range is undefined in
    // C++. So 1e39 becomes infinity, 0.1 comes back as the nearest float, about 0.100000001, and a
    // NaN fails both tests and stays NaN.
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest) return std::numeric_limits<double>::infinity();
    if (value < -largest) return -std::numeric_limits<double>::infinity();
    return static_cast<float>(value);
}

// The texture image of `name`, or nullptr (logged) when the resources have
// none or it is larger than a texture may be.
graphics::ImagePtr textureNamed(const std::string& name) {
    // An empty name means no texture was asked for, so nothing is looked up or logged.
    if (name.empty()) return nullptr;
    auto texture = OVResources::mapTextureNamed(name, std::nothrow);
    // The second lookup tells a missing image from one that exists but gave no texture; only the
    // missing one gets this warning.
    if (!texture && !OVResources::imageNamed(name))
        OVLogWarn("Map texture \"%@\" is missing; the floor plan is drawn without it.", name);
    return texture;
}

std::int32_t lineCapNumber(graphics::LineCap cap) {
    switch (cap) {
    case graphics::LineCap::Butt: return 0;
    case graphics::LineCap::Round: return 1;
    case graphics::LineCap::Square: return 2;
    }
    // Reached only by a value that is none of the enumerators. With no default case, compilers can
    // warn when a new cap is added and not numbered here.
    return 0;
}

std::int32_t lineJoinNumber(graphics::LineJoin join) {
    switch (join) {
    case graphics::LineJoin::Miter: return 0;
    case graphics::LineJoin::Round: return 1;
    case graphics::LineJoin::Bevel: return 2;
    }
    return 0;
}

void encodeColor(foundation::KeyedArchiver& coder, const std::optional<graphics::Color>& color, const char* key) {
    // An unset colour writes no key at all, rather than a placeholder.
    if (color) coder.encodeObject(std::make_shared<graphics::CodableColor>(*color), key);
}

std::optional<graphics::Color> decodeColor(foundation::KeyedUnarchiver& coder, const char* key) {
    const auto color = coder.decodeObjectOfClass<graphics::CodableColor>(key);
    // No object under the key gives an unset colour, and the caller assigns that too, so it
    // replaces the member's default: a style archived without a fill colour does not come back
    // white.
    return color ? std::optional(color->color()) : std::nullopt;
}

// A size as "{width, height}".
std::optional<graphics::Size> sizeFromString(std::string_view text) {
    // The length test comes first, so front and back are never asked of empty text and the size
    // less 2 below cannot wrap around.
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, text.size() - 2);
    // Splits at the first comma: "{0, -3}" gives "0" and " -3", read as 0 and -3. A second comma
    // ends up in the height part, which then fails to parse.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view part) -> std::optional<double> {
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        double value = 0;
        // from_chars ignores the locale, so the decimal point is a dot everywhere. It does not
        // skip blanks, hence the loop above, and the end test refuses trailing characters, such as
        // "3px".
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
        return value;
    };
    const auto width = number(text.substr(0, comma)), height = number(text.substr(comma + 1));
    if (!width || !height) return std::nullopt;
    return graphics::Size{*width, *height};
}

// A cap or join number from an archive; anything but 0, 1 or 2 reads 0.
std::int32_t lineStyleNumber(std::int64_t value) {
    // The test is made on the 64-bit value before narrowing; otherwise 4294967297 could wrap to 1
    // and pass for a round cap.
    return value >= 0 && value <= 2 ? static_cast<std::int32_t>(value) : 0;
}

} // namespace

std::shared_ptr<OVSVGLayerStyle> OVSVGLayerStyle::style() { return std::make_shared<OVSVGLayerStyle>(); }

std::shared_ptr<OVSVGLayerStyle> OVSVGLayerStyle::fromCAShapeLayer(const std::shared_ptr<const ui::ShapeLayer>& layer) {
    if (!layer) return nullptr;
    auto style = OVSVGLayerStyle::style();
    style->edgeAntialiasingMask_ = layer->edgeAntialiasingMask();
    style->backgroundColor_ = layer->backgroundColor();
    style->cornerRadius_ = layer->cornerRadius();
    style->borderWidth_ = layer->borderWidth();
    style->borderColor_ = layer->borderColor();
    style->opacity_ = static_cast<float>(single(layer->opacity()));
    style->shouldRasterize_ = layer->shouldRasterize();
    style->rasterizationScale_ = layer->rasterizationScale();
    // The shadow's opacity is kept twice: as the alpha of this colour and as the separate number
    // below.
    style->shadowColor_ = layer->shadowColor().withAlpha(layer->shadowOpacity());
    style->shadowOpacity_ = static_cast<float>(single(layer->shadowOpacity()));
    // Stored whole; the getter halves it, so an offset of {0, -3} reads back as {0, -1.5}.
    style->shadowOffset_ = layer->shadowOffset();
    style->shadowRadius_ = layer->shadowRadius();
    style->shadowPath_ = layer->shadowPath();
    style->fillColor_ = layer->fillColor();
    style->fillRule_ = layer->fillRule() == graphics::FillRule::EvenOdd ? "even-odd" : "non-zero";
    style->strokeColor_ = layer->strokeColor();
    style->copyTextures(layer->style());
    style->strokeEnd_ = layer->strokeEnd();
    style->strokeStart_ = layer->strokeStart();
    // The unscaled width. lineWidth() multiplies it by the chosen record's scale.
    style->lineWidth_ = layer->lineWidth();
    style->miterLimit_ = layer->miterLimit();
    style->lineJoin_ = lineJoinNumber(layer->lineJoin());
    style->lineCap_ = lineCapNumber(layer->lineCap());
    style->lineDashPhase_ = layer->lineDashPhase();
    // An empty pattern stays unset, so a pattern copied from a layer has at least one length.
    if (!layer->lineDashPattern().empty()) style->lineDashPattern_ = layer->lineDashPattern();
    return style;
}

std::shared_ptr<OVSVGLayerStyle> OVSVGLayerStyle::fromShapePaint(const OV_SVGShapeElement::Paint& paint) {
    auto style = OVSVGLayerStyle::style();
    // What the paint leaves out, as a fresh shape layer has it.
    style->backgroundColor_ = std::nullopt;
    // Set explicitly because the member's own default is white.
    style->borderColor_ = graphics::Color::black();
    style->opacity_ = static_cast<float>(single(paint.opacity));
    style->shouldRasterize_ = true;
    style->shadowColor_ = paint.shadowColor.withAlpha(paint.shadowOpacity);
    style->shadowOpacity_ = static_cast<float>(single(paint.shadowOpacity));
    style->shadowOffset_ = paint.shadowOffset;
    style->shadowRadius_ = paint.shadowRadius;
    style->fillColor_ = paint.fillColor;
    style->strokeColor_ = paint.strokeColor;
    style->copyTextures(paint.style);
    style->lineWidth_ = paint.lineWidth;
    style->miterLimit_ = paint.miterLimit;
    style->lineJoin_ = lineJoinNumber(paint.lineJoin);
    style->lineCap_ = lineCapNumber(paint.lineCap);
    return style;
}

void OVSVGLayerStyle::copyTextures(const std::map<std::string, std::string>& style) {
    if (const auto fill = style.find("fill-texture"); fill != style.end() && !fill->second.empty()) {
        // The name is kept even when the image cannot be loaded, so it is still archived and
        // loadTextures can try again.
        fillImagePath_ = fill->second;
        fillPatternColor_ = textureNamed(fill->second);
    }
    if (const auto stroke = style.find("stroke-texture"); stroke != style.end()) {
        strokeImagePath_ = stroke->second;
        strokePatternColor_ = textureNamed(stroke->second);
    }
}

void OVSVGLayerStyle::loadTextures() {
    // A pattern without a name, such as one given through setFillPatternColor, is left alone. With
    // a name the pattern is replaced, by nullptr if the texture no longer loads.
    if (fillImagePath_ && !fillImagePath_->empty()) fillPatternColor_ = textureNamed(*fillImagePath_);
    if (strokeImagePath_ && !strokeImagePath_->empty()) strokePatternColor_ = textureNamed(*strokeImagePath_);
}

void OVSVGLayerStyle::buildLimitationsForName(const std::string& name, double mapScale, double mapSize,
                                              graphics::Size viewport) {
    std::vector<std::shared_ptr<OVSVGLayerStyleLimitation>> limitations;
    limitations.reserve(zoomLevelCount);
    for (std::size_t level = 0; level < zoomLevelCount; ++level)
        limitations.push_back(std::make_shared<OVSVGLayerStyleLimitation>(name, static_cast<std::int32_t>(level),
                                                                          mapScale, mapSize, viewport));
    // limit_ shares ownership of its record, so the one chosen earlier outlives this replacement.
    // Until setZoomLevel is called again, the flags and the line-width scale still come from that
    // old record.
    limitations_ = std::move(limitations);
    loadTextures();
}

void OVSVGLayerStyle::setZoomLevel(std::int32_t level) {
    const auto count = static_cast<std::int64_t>(limitations_.size());
    // Going through unsigned turns a negative level into a huge one: -1 becomes 4294967295, which
    // the clamp below brings to 15 with sixteen records, just as it does 20. With no records the
    // count is 0 and the index ends at -1, which clears limit_.
    std::int64_t index = static_cast<std::uint32_t>(level);
    if (index >= count) index = count - 1;
    zoomLevel_ = static_cast<std::int32_t>(index);
    limit_ = index >= 0 ? limitations_[static_cast<std::size_t>(index)] : nullptr;
}

const foundation::CodingClass& OVSVGLayerStyle::codingClass() {
    static const foundation::CodingClass coding{"OVSVGLayerStyle", &OVSVGLayerStyle::initWithCoder};
    return coding;
}

// The shadow path, the dash pattern, the zoom level and its records are not written, so a decoded
// style has the defaults for them.
void OVSVGLayerStyle::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeInteger(edgeAntialiasingMask_, "edgeAntialiasingMask");
    encodeColor(coder, backgroundColor_, "backgroundColor");
    coder.encodeDouble(single(cornerRadius_), "cornerRadius");
    coder.encodeDouble(single(borderWidth_), "borderWidth");
    encodeColor(coder, borderColor_, "borderColor");
    coder.encodeDouble(opacity_, "opacity");
    coder.encodeBool(shouldRasterize_, "shouldRasterize");
    coder.encodeDouble(single(rasterizationScale_), "rasterizationScale");
    encodeColor(coder, shadowColor_, "shadowColor");
    coder.encodeDouble(shadowOpacity_, "shadowOpacity");
    // Written as text that sizeFromString must be able to read back; the member is used, not the
    // getter, so the offset is not halved on each round trip.
    coder.encodeString(shadowOffset_.description(), "shadowOffset");
    coder.encodeDouble(single(shadowRadius_), "shadowRadius");
    if (fillRule_) coder.encodeString(*fillRule_, "fillRule");
    coder.encodeDouble(single(strokeStart_), "strokeStart");
    coder.encodeDouble(single(strokeEnd_), "strokeEnd");
    coder.encodeDouble(single(lineWidth_), "lineWidth");
    coder.encodeDouble(single(miterLimit_), "miterLimit");
    coder.encodeInteger(lineCap_, "lineCap");
    coder.encodeInteger(lineJoin_, "lineJoin");
    coder.encodeDouble(single(lineDashPhase_), "lineDashPhase");
    // These are the flags an archive brought in, not the current record's answers. Only decoding
    // sets them, so a style made any other way writes six times false.
    for (std::size_t i = 0; i < archivedFlags_.size(); ++i) coder.encodeBool(archivedFlags_[i], kFlagKeys[i]);
    encodeColor(coder, fillColor_, "fillColor");
    if (fillImagePath_) coder.encodeString(*fillImagePath_, "fillImagePath");
    encodeColor(coder, strokeColor_, "strokeColor");
    if (strokeImagePath_) coder.encodeString(*strokeImagePath_, "strokeImagePath");
}

std::shared_ptr<foundation::Object> OVSVGLayerStyle::initWithCoder(foundation::KeyedUnarchiver& coder) {
    auto style = OVSVGLayerStyle::style();
    style->edgeAntialiasingMask_ = static_cast<unsigned>(coder.decodeInteger("edgeAntialiasingMask"));
    style->backgroundColor_ = decodeColor(coder, "backgroundColor");
    style->cornerRadius_ = coder.decodeDouble("cornerRadius");
    style->borderWidth_ = coder.decodeDouble("borderWidth");
    style->borderColor_ = decodeColor(coder, "borderColor");
    style->opacity_ = static_cast<float>(single(coder.decodeDouble("opacity")));
    style->shouldRasterize_ = coder.decodeBool("shouldRasterize");
    style->rasterizationScale_ = coder.decodeDouble("rasterizationScale");
    style->shadowColor_ = decodeColor(coder, "shadowColor");
    style->shadowOpacity_ = static_cast<float>(single(coder.decodeDouble("shadowOpacity")));
    // Missing or malformed text gives a zero offset, not the member's default of {0, -3}.
    style->shadowOffset_ = sizeFromString(coder.decodeString("shadowOffset").value_or("")).value_or(graphics::Size{});
    style->shadowRadius_ = coder.decodeDouble("shadowRadius");
    style->fillRule_ = coder.decodeString("fillRule");
    style->strokeStart_ = coder.decodeDouble("strokeStart");
    style->strokeEnd_ = coder.decodeDouble("strokeEnd");
    style->lineWidth_ = coder.decodeDouble("lineWidth");
    style->miterLimit_ = coder.decodeDouble("miterLimit");
    style->lineCap_ = lineStyleNumber(coder.decodeInteger("lineCap"));
    style->lineJoin_ = lineStyleNumber(coder.decodeInteger("lineJoin"));
    style->lineDashPhase_ = coder.decodeDouble("lineDashPhase");
    for (std::size_t i = 0; i < style->archivedFlags_.size(); ++i)
        style->archivedFlags_[i] = coder.decodeBool(kFlagKeys[i]);
    style->fillColor_ = decodeColor(coder, "fillColor");
    // Only the name is restored; the pattern image stays null until loadTextures runs.
    style->fillImagePath_ = coder.decodeString("fillImagePath");
    style->strokeColor_ = decodeColor(coder, "strokeColor");
    style->strokeImagePath_ = coder.decodeString("strokeImagePath");
    // One check after all the reads is enough, because the half-filled style has not been handed
    // to anyone yet and is simply dropped.
    if (coder.error()) return nullptr;
    return style;
}
