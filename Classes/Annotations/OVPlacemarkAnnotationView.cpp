/*
 * Draws a placemark as a round icon with its name in outlined text below, and shares finished
 * images between markers that look alike. Icon, text, font and colours come from a value set on
 * the view, or else from the placemark or a default. A marker of exactly this class keeps its name
 * in a separate view, while a subclass draws it within drawRect. On display, look() turns the
 * appearance into a key, and displayShared asks OVMarkerImages for that image, drawing it only if
 * none is held.
 */
#include "Classes/Annotations/OVPlacemarkAnnotationView.h"

#include "Classes/Annotations/OVMarkerImages.h"
#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/TextLayout.h"
#include "controls/Helpers/FontOVDFormView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>
#include <typeinfo>

const double kPlacemarkAnnotationViewTextMargin = 1;
const double kPlacemarkAnnotationViewStrokeSize = 2;
const double kPlacemarkAnnotationViewLineHeight = 0.85;
const double kPlacemarkAnnotationViewMaxTextWidth = 120;
const double kPlacemarkAnnotationViewIconBackgroundSize = 22;
const double kPlacemarkAnnotationViewIconSize = 15;
const double OVPlacemarkCircleDiameter = 52;
const double OVPlacemarkCircleRadius = 26;
const double OVPlacemarkTailHeight = 8;
const double OVPlacemarkBuffer = 2;
const double OVPlacemarkTinyDivisor = 9;
const double OVPlacemarkDropShadowBlur = 3;
const double kPlacemarkInflatedAnnotationViewTextMargin = 3;

namespace {

std::string upperCase(std::string text) {
    // The cast to unsigned char matters: std::toupper is undefined for negative values, which
    // bytes of UTF-8 text can be where char is signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

graphics::Font kitFont(std::optional<graphics::Font> font, double size, bool bold) {
    if (font) return font->withSize(size);
    return bold ? graphics::Font::boldSystemFont(size) : graphics::Font::systemFont(size);
}

void appendNumbers(std::string& key, std::initializer_list<double> numbers) {
    for (const double number : numbers) {
        char text[32];
        // Seventeen significant digits tell different doubles apart, and the comma keeps
        // neighbours from running together, as 1 and 23 would with 12 and 3.
        std::snprintf(text, sizeof text, "%.17g,", number);
        key += text;
    }
}

void appendColor(std::string& key, const graphics::Color& color) {
    appendNumbers(key, {color.r, color.g, color.b, color.a});
}

// Offsets of the outline copies: a ring as wide as half the stroke.
constexpr double kOutline[][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-0.7, -0.7}, {0.7, -0.7}, {-0.7, 0.7}, {0.7, 0.7}};

} // namespace

// The marker's name, drawn by its marker into a view of its own. It lives
// no longer than its marker needs it: the marker's end leaves it blank.
class OVPlacemarkAnnotationView::NamePart : public ui::View {
public:
    explicit NamePart(const OVPlacemarkAnnotationView& marker) : ui::View(graphics::Rect{}), marker_(&marker) {
        setOpaque(false);
        setUserInteractionEnabled(false);
    }
    void forgetMarker() { marker_ = nullptr; }

    void drawRect(const graphics::Rect& rect) override {
        if (marker_) marker_->drawLabel(rect);
    }
    bool displayLayer(ui::Layer& layer) override {
        if (!marker_ || &layer != this->layer().get()) return false;
        // The key carries the marker's bounds while the image takes its size from this view's
        // layer, so the name part must have the same bounds as its marker. The prefix keeps it
        // apart from the marker's own image, whose key starts with "pin,".
        return displayShared(*this, layer, "name," + marker_->look());
    }

private:
    // Not owned. The marker's destructor clears it through forgetMarker, because a superview can
    // keep this view alive longer than the marker.
    const OVPlacemarkAnnotationView* marker_;
};

OVPlacemarkAnnotationView::OVPlacemarkAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier)
    : OVPlacemarkAnnotationView(annotation, std::move(reuseIdentifier), UncheckedAnnotation{}) {
    // This throws for anything but a placemark. The delegated constructor has finished by then, so
    // the destructor runs with name_ still empty and must allow for that.
    applyAnnotation(annotation);
    name_ = std::make_shared<NamePart>(*this);
}

OVPlacemarkAnnotationView::~OVPlacemarkAnnotationView() {
    if (!name_) return;
    name_->forgetMarker();
    name_->removeFromSuperview();
}

// A subclass's drawing is its own (its drawRect may draw anything), and so
// is its name: it is drawn in the marker, by this class's drawRect when the
// subclass calls it.
bool OVPlacemarkAnnotationView::drawsNameApart() const {
    return name_ && typeid(*this) == typeid(OVPlacemarkAnnotationView);
}

ui::ViewPtr OVPlacemarkAnnotationView::namePart() const { return drawsNameApart() ? name_ : nullptr; }

void OVPlacemarkAnnotationView::lookChanged() {
    setNeedsDisplay();
    // The name has an image of its own, so redrawing the marker alone would leave the old name on
    // show.
    if (name_) name_->setNeedsDisplay();
}

OVPlacemarkAnnotationView::OVPlacemarkAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier,
                                                     UncheckedAnnotation)
    : OVAnnotationView(annotation, std::move(reuseIdentifier)) {
    setOpaque(false);
    setIsAccessibilityElement(true);
    if (annotation) setAccessibilityIdentifier(annotation->title().value_or(std::nullopt).value_or(""));
}

void OVPlacemarkAnnotationView::setAnnotation(OVAnnotationPtr annotation) {
    OVAnnotationView::setAnnotation(annotation);
    applyAnnotation(annotation);
    lookChanged();
}

void OVPlacemarkAnnotationView::applyAnnotation(const OVAnnotationPtr& annotation) {
    // Casting a null pointer gives null, so a null annotation throws as well, reported as "nil".
    if (dynamic_cast<const OVPlacemark*>(annotation.get())) return;
    const OVAnnotation* given = annotation.get();
    const std::string kind = given ? typeid(*given).name() : "nil";
    throw foundation::Exception(foundation::InternalInconsistencyException,
                                "OVPlacemarkAnnotationView was given an annotation of class " + kind +
                                    " - should be OVPlacemark.");
}

OVPlacemarkPtr OVPlacemarkAnnotationView::annotationAsPlacemark() const {
    // Null when the annotation is missing or of another kind; the ForPlacemark helpers accept null
    // and return their defaults.
    return std::dynamic_pointer_cast<OVPlacemark>(annotation());
}

graphics::ImagePtr OVPlacemarkAnnotationView::icon() const {
    // A set icon counts even when it is nullptr: setIcon(nullptr) hides the placemark's icon,
    // whereas setText(std::nullopt) returns to the placemark's name.
    if (icon_) return *icon_;
    return iconForPlacemark(annotationAsPlacemark().get());
}
void OVPlacemarkAnnotationView::setIcon(graphics::ImagePtr icon) {
    icon_ = std::move(icon);
    lookChanged();
}
std::string OVPlacemarkAnnotationView::text() const {
    return text_ ? *text_ : textForPlacemark(annotationAsPlacemark().get());
}
void OVPlacemarkAnnotationView::setText(std::optional<std::string> text) {
    text_ = std::move(text);
    lookChanged();
}
graphics::Font OVPlacemarkAnnotationView::font() const {
    return font_ ? *font_ : fontForPlacemark(annotationAsPlacemark().get());
}
void OVPlacemarkAnnotationView::setFont(std::optional<graphics::Font> font) {
    font_ = std::move(font);
    lookChanged();
}
graphics::Color OVPlacemarkAnnotationView::textColor() const {
    return textColor_ ? *textColor_ : textColorForPlacemark(annotationAsPlacemark().get());
}
void OVPlacemarkAnnotationView::setTextColor(std::optional<graphics::Color> color) {
    textColor_ = color;
    lookChanged();
}
graphics::Color OVPlacemarkAnnotationView::iconColor() const { return iconColor_.value_or(graphics::Color::white()); }
void OVPlacemarkAnnotationView::setIconColor(std::optional<graphics::Color> color) {
    iconColor_ = color;
    lookChanged();
}
graphics::Color OVPlacemarkAnnotationView::iconBackgroundColor() const {
    return iconBackgroundColor_ ? *iconBackgroundColor_ : colorForPlacemark(annotationAsPlacemark().get());
}
void OVPlacemarkAnnotationView::setIconBackgroundColor(std::optional<graphics::Color> color) {
    iconBackgroundColor_ = color;
    lookChanged();
}
void OVPlacemarkAnnotationView::setShadowColor(std::optional<graphics::Color> color) {
    shadowColor_ = color;
    lookChanged();
}

bool OVPlacemarkAnnotationView::isLabelPlacemark(const OVPlacemark* placemark) {
    // Position 0 lets rfind match only at the start: "label_a" passes and "my_label_a" does not.
    return placemark && placemark->type().rfind("label_", 0) == 0;
}

std::string OVPlacemarkAnnotationView::textForPlacemark(const OVPlacemark* placemark) const {
    if (!placemark) return "";
    return isLabelPlacemark(placemark) ? upperCase(placemark->name()) : placemark->name();
}

graphics::ImagePtr OVPlacemarkAnnotationView::iconForPlacemark(const OVPlacemark* placemark) const {
    if (!placemark || isLabelPlacemark(placemark)) return nullptr;
    return OVResources::mapIconNamed(placemark->type());
}

graphics::Font OVPlacemarkAnnotationView::fontForPlacemark(const OVPlacemark* placemark) const {
    return isLabelPlacemark(placemark) ? kitFont(ovd_openSansBold(), 12, true)
                                       : kitFont(ovd_openSansSemiBold(), 12, false);
}

graphics::Color OVPlacemarkAnnotationView::colorForPlacemark(const OVPlacemark* placemark) const {
    // Labels are handled first, so a label stays grey even when its placemark has a colour.
    if (isLabelPlacemark(placemark)) return graphics::Color::rgba(0.4, 0.4, 0.4, 1);
    if (placemark && placemark->color()) return *placemark->color();
    return graphics::Color::rgba(212 / 255.0, 76 / 255.0, 76 / 255.0, 1);
}

graphics::Color OVPlacemarkAnnotationView::textColorForPlacemark(const OVPlacemark* placemark) const {
    // icon() includes an icon set on the view. A name below an icon is dark grey; one standing
    // alone takes the placemark's colour.
    if (icon()) return graphics::Color::rgba(0.18, 0.18, 0.18, 1);
    return colorForPlacemark(placemark);
}

std::optional<graphics::AttributedText> OVPlacemarkAnnotationView::attributedText() const {
    return attributedTextWithText(text());
}

std::optional<graphics::AttributedText>
OVPlacemarkAnnotationView::attributedTextWithText(const std::string& text) const {
    if (text.empty()) return std::nullopt;
    graphics::TextAttributes attributes;
    attributes.font = font();
    attributes.color = textColor();
    attributes.paragraphStyle.lineHeightMultiple = kPlacemarkAnnotationViewLineHeight;
    attributes.paragraphStyle.alignment = graphics::TextAlignment::Center;
    attributes.paragraphStyle.lineBreakMode = graphics::LineBreakMode::WordWrap;
    attributes.paragraphStyle.hyphenationFactor = 0.1;
    return graphics::AttributedText(this->text(), attributes);
}

graphics::Rect OVPlacemarkAnnotationView::measuredTextRect() const {
    auto label = attributedText();
    if (!label) return {};
    // At most 120 wide and as high as the allowed lines: two lines with a line height of 16 give
    // 32.
    const graphics::Size constraint{kPlacemarkAnnotationViewMaxTextWidth,
                                    font().lineHeight() * static_cast<double>(maxLabelLines_)};
    return label->boundingRect(constraint, graphics::TextDrawingUsesLineFragmentOrigin |
                                               graphics::TextDrawingTruncatesLastVisibleLine);
}

graphics::Size OVPlacemarkAnnotationView::sizeThatFits(graphics::Size) const {
    const graphics::Rect r = measuredTextRect();
    // Going through float drops tiny rounding noise, so 58.000000001 stays 58 instead of becoming
    // 59. Text of 50.2 by 14.1 gives 59 by 23 with the added 8.
    const double textWidth = std::ceil(static_cast<float>(r.size.width + 8));
    const double textHeight = std::ceil(static_cast<float>(r.size.height + 8));
    graphics::Size size{0, 0};
    if (icon()) size = {kPlacemarkAnnotationViewIconBackgroundSize, kPlacemarkAnnotationViewIconBackgroundSize};
    if (attributedText()) {
        // The name is stacked below the icon: 59 by 23 under the 22 point icon gives 59 by 45.
        size.width = std::max(size.width, textWidth);
        size.height += textHeight;
    }
    return size;
}

void OVPlacemarkAnnotationView::sizeToFit() {
    OVAnnotationView::sizeToFit();
    const double height = bounds().size.height;
    // The icon's centre lies 11 points below the top, so the anchor puts the icon, and not the
    // middle of icon and name, at the view's position. At a height of 45 it is 11 / 45, about
    // 0.24. The check on height avoids dividing by zero.
    layer()->setAnchorPoint(icon() && height > 0 ? graphics::Point{0.5, 11 / height} : graphics::Point{0.5, 0.5});
}

void OVPlacemarkAnnotationView::drawIcon(graphics::Context& context, const graphics::Rect& square,
                                         const graphics::Color& color) const {
    graphics::ImagePtr glyph = icon();
    if (!glyph) return;
    context.saveGState();
    // The glyph only shapes the clip and the fill supplies the colour, so the glyph's own colours
    // are not seen.
    context.clipToMask(square, *glyph);
    context.setFillColor(color);
    context.fill(square);
    context.restoreGState();
}

void OVPlacemarkAnnotationView::drawRect(const graphics::Rect& rect) {
    auto context = graphics::Context::current();
    if (!context) return;
    if (icon()) {
        const double size = kPlacemarkAnnotationViewIconBackgroundSize;
        // In a rect 60 wide the square starts at x = 19, before the adjustment to pixels. The disc
        // is inset by 1 to 20 points and the glyph by 2 to 18.
        const graphics::Rect circle = OV_CGRectAdjustedToScreenPixels({(rect.size.width - size) / 2, 0, size, size});
        context->saveGState();
        context->setFillColor(iconBackgroundColor());
        context->setBlendMode(blendMode_);
        context->fillEllipse(circle.insetBy(1, 1));
        context->restoreGState();
        drawIcon(*context, circle.insetBy(2, 2), iconColor());
    }
    // When the name has its own view, that view calls drawLabel; drawing it here too would show it
    // twice.
    if (!drawsNameApart()) drawLabel(rect);
}

void OVPlacemarkAnnotationView::drawLabel(const graphics::Rect& rect) const {
    if (!attributedText()) return;
    graphics::Rect labelArea = rect;
    const bool hasIcon = icon() != nullptr;
    if (hasIcon) {
        const double size = kPlacemarkAnnotationViewIconBackgroundSize;
        labelArea.origin.y += size;
        labelArea.size.height = std::max(0.0, labelArea.size.height - size);
    }
    labelArea = OV_CGRectAdjustedToScreenPixels(labelArea);
    // Below an icon the text area begins at 20, two points up into the icon's 22 point square.
    // drawTextLabelWith uses only the size of the label rect, so this y decides the place.
    const double y = hasIcon ? 20 : 0;
    const double x = rect.size.width / 2 - labelArea.size.width / 2;
    drawTextLabelWith(OV_CGRectAdjustedToScreenPixels(labelArea), {x, y});
}

void OVPlacemarkAnnotationView::drawTextLabelWith(const graphics::Rect& labelRect, graphics::Point point) const {
    auto context = graphics::Context::current();
    auto label = attributedText();
    if (!context || !label || labelRect.size.width <= 0 || labelRect.size.height <= 0) return;
    graphics::AttributedText outline = *label;
    // attributedText gives nothing for an empty text, so there is a first run here. Its font and
    // paragraph style are kept, so that the outline breaks into the same lines as the fill.
    graphics::TextAttributes white = outline.runs().front().attributes;
    white.color = graphics::Color::white();
    outline = graphics::AttributedText(label->string(), white);
    const graphics::Size area{labelRect.size.width + 2, labelRect.size.height + 4};
    const int lines = static_cast<int>(std::max<std::int64_t>(0, maxLabelLines_));
    graphics::TextLayout fill(*label, area, lines, true);
    graphics::TextLayout stroke(outline, area, lines, true);
    // The layout centres each line across the area itself: the area starts
    // at the point, and only the height is placed here.
    const graphics::Size size = fill.size();
    // With y 20, a label height of 23 and text 14 high, the vertical origin is floor(20 + 4.5) =
    // 24.
    const graphics::Point origin{std::floor(point.x), std::floor(point.y + (labelRect.size.height - size.height) / 2)};
    // The white copies go first; drawn after the fill they would cover it. A diagonal step of 0.7
    // each way is about 1 long, as far out as the straight ones.
    for (const auto& offset : kOutline) stroke.draw(*context, {origin.x + offset[0], origin.y + offset[1]});
    fill.draw(*context, origin);
}

// A property that starts to affect drawRect or drawLabel has to be added to this key, or markers
// that differ in it would share one image. The screen scale is added by OVMarkerImages.
std::string OVPlacemarkAnnotationView::look() const {
    std::string key;
    const graphics::Rect b = bounds();
    appendNumbers(key, {b.origin.x, b.origin.y, b.size.width, b.size.height});
    if (const graphics::ImagePtr glyph = icon()) {
        const auto& pixels = glyph->pixels();
        // The icon enters by its size and a hash of its pixels, not by its address, so separate
        // image objects with the same content share one marker image.
        const std::string_view bytes(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(pixels[0]));
        appendNumbers(key, {double(glyph->pixelWidth()), double(glyph->pixelHeight()), glyph->scale(),
                            double(std::hash<std::string_view>{}(bytes))});
        appendColor(key, iconColor());
    }
    appendColor(key, iconBackgroundColor());
    appendNumbers(key, {double(static_cast<int>(blendMode_)), double(maxLabelLines_)});
    const graphics::Font labelFont = font();
    key += labelFont.description() + ",";
    appendNumbers(key, {labelFont.pointSize()});
    appendColor(key, textColor());
    // The text last: it may hold any character.
    return key + text();
}

std::optional<std::string> OVPlacemarkAnnotationView::drawingKey() const {
    // A subclass may draw things that look() knows nothing of, so it gets no key, and displayLayer
    // then returns false without touching the layer.
    if (typeid(*this) != typeid(OVPlacemarkAnnotationView)) return std::nullopt;
    return "pin," + look();
}

bool OVPlacemarkAnnotationView::displayLayer(ui::Layer& layer) {
    if (&layer != this->layer().get()) return false;
    const std::optional<std::string> key = drawingKey();
    return key && displayShared(*this, layer, *key);
}

bool OVPlacemarkAnnotationView::displayShared(ui::View& view, ui::Layer& layer, const std::string& key) {
    const graphics::Rect b = layer.bounds();
    const double scale = layer.contentsScale();
    // The table holds the image weakly; the layer's contents keep it alive. The drawing function
    // runs before imageFor returns or not at all, so its references to locals stay valid.
    layer.setContents(OVMarkerImages::shared()->imageFor(key, scale, [&]() -> graphics::ImagePtr {
        if (b.size.width <= 0 || b.size.height <= 0 || scale <= 0) return nullptr;
        graphics::Context context(b.size, scale);
        // Bounds may start away from (0, 0), while the bitmap starts there; without this shift the
        // drawing would be displaced.
        context.translateCTM(-b.origin.x, -b.origin.y);
        view.drawLayer(layer, context);
        return context.hasDrawn() ? context.makeImage() : nullptr;
    }));
    return true;
}
