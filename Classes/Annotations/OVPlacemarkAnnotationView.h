#pragma once

#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/Annotations/OVNamedMarker.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Visual constants of the placemark markers.
extern const double kPlacemarkAnnotationViewTextMargin;         // 1
extern const double kPlacemarkAnnotationViewStrokeSize;         // 2: white outline round label text
extern const double kPlacemarkAnnotationViewLineHeight;         // 0.85: line-height multiple
extern const double kPlacemarkAnnotationViewMaxTextWidth;       // 120
extern const double kPlacemarkAnnotationViewIconBackgroundSize; // 22: the circle's diameter
extern const double kPlacemarkAnnotationViewIconSize;           // 15
extern const double OVPlacemarkCircleDiameter;                  // 52: the pin's circle
extern const double OVPlacemarkCircleRadius;                    // 26
extern const double OVPlacemarkTailHeight;                      // 8
extern const double OVPlacemarkBuffer;                          // 2: between the tail and the dot
extern const double OVPlacemarkTinyDivisor;                     // 9: the dot is 52 / 9 wide
extern const double OVPlacemarkDropShadowBlur;                  // 3
extern const double kPlacemarkInflatedAnnotationViewTextMargin; // 3

// The regular placemark marker: a 22-point circle in the placemark's colour
// carrying the glyph of its type, with the name as a centred, white-outlined
// label underneath; "label_" types draw only their name, bold and upper
// case. Each appearance value is derived from the placemark unless set.
// Drawn as this class draws it, the marker shows its name in a part of its
// own, which the annotation layer stacks above the user's dot, tags and
// friends while the circle stays below them. A subclass draws what its
// drawRect draws, the name too when it calls this class's drawRect, all
// in the marker.
// Throws InternalInconsistencyException for an annotation that is not a
// placemark.
class OVPlacemarkAnnotationView : public OVAnnotationView, public OVNamedMarker {
public:
    OVPlacemarkAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier);
    ~OVPlacemarkAnnotationView() override;

    void setAnnotation(OVAnnotationPtr annotation) override;
    // Checks the annotation's kind.
    virtual void applyAnnotation(const OVAnnotationPtr& annotation);
    OVPlacemarkPtr annotationAsPlacemark() const;

    std::int64_t maxLabelLines() const { return maxLabelLines_; }
    void setMaxLabelLines(std::int64_t lines) { maxLabelLines_ = lines; }
    graphics::BlendMode blendMode() const { return blendMode_; }
    void setBlendMode(graphics::BlendMode mode) { blendMode_ = mode; }

    virtual graphics::ImagePtr icon() const;
    void setIcon(graphics::ImagePtr icon);
    virtual std::string text() const;
    void setText(std::optional<std::string> text);
    virtual graphics::Font font() const;
    void setFont(std::optional<graphics::Font> font);
    virtual graphics::Color textColor() const;
    void setTextColor(std::optional<graphics::Color> color);
    virtual graphics::Color iconColor() const;
    virtual void setIconColor(std::optional<graphics::Color> color);
    virtual graphics::Color iconBackgroundColor() const;
    void setIconBackgroundColor(std::optional<graphics::Color> color);
    graphics::Color shadowColor() const { return shadowColor_.value_or(graphics::Color::white(1.0, 1.0)); }
    void setShadowColor(std::optional<graphics::Color> color);

    // The derivations from a placemark.
    static bool isLabelPlacemark(const OVPlacemark* placemark);
    virtual std::string textForPlacemark(const OVPlacemark* placemark) const;
    virtual graphics::ImagePtr iconForPlacemark(const OVPlacemark* placemark) const;
    virtual graphics::Font fontForPlacemark(const OVPlacemark* placemark) const;
    virtual graphics::Color colorForPlacemark(const OVPlacemark* placemark) const;
    virtual graphics::Color textColorForPlacemark(const OVPlacemark* placemark) const;

    // The label: the text in the font and text colour, centred, word-wrapped;
    // none for empty text.
    std::optional<graphics::AttributedText> attributedText() const;
    std::optional<graphics::AttributedText> attributedTextWithText(const std::string& text) const;

    graphics::Size sizeThatFits(graphics::Size size) const override;
    // The measured size, with the anchor point on the circle's centre when
    // there is a glyph.
    void sizeToFit() override;
    void drawRect(const graphics::Rect& rect) override;
    // Markers that look alike show one drawn image (see OVMarkerImages):
    // the layer's contents, drawn by drawRect when no marker holds it yet.
    bool displayLayer(ui::Layer& layer) override;

    // Draws the label laid out in `labelRect`'s size with its top left at
    // `point`, filled in the text colour over a white outline.
    void drawTextLabelWith(const graphics::Rect& labelRect, graphics::Point point) const;
    // Draws the label where drawRect(rect) puts it: under the circle when
    // there is a glyph, else at the top.
    void drawLabel(const graphics::Rect& rect) const;

protected:
    // For subclasses that check their annotation themselves (C++ runs the
    // base's applyAnnotation, not theirs, inside this constructor).
    struct UncheckedAnnotation {};
    OVPlacemarkAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier, UncheckedAnnotation);

    // The bounding size of the label within the label constraints; zero for none.
    graphics::Rect measuredTextRect() const;
    void drawIcon(graphics::Context& context, const graphics::Rect& square, const graphics::Color& color) const;
    // Everything drawRect shows, as a key of the shared images; nullopt
    // draws the marker on its own, as a subclass is drawn unless it
    // tells its own look.
    virtual std::optional<std::string> drawingKey() const;
    // What this class's drawing reads: size, glyph, colours, blend mode, text and font.
    std::string look() const;

private:
    class NamePart;
    // OVNamedMarker: the name part while the marker is drawn as this class
    // draws it; none for a subclass.
    ui::ViewPtr namePart() const final;
    bool drawsNameApart() const;
    // Draws the marker anew, its name part too.
    void lookChanged();
    // Sets the layer's contents to the shared image of `key`, drawn by the
    // view's drawLayer when no marker holds it yet.
    static bool displayShared(ui::View& view, ui::Layer& layer, const std::string& key);

    std::shared_ptr<NamePart> name_;
    std::int64_t maxLabelLines_ = 6;
    graphics::BlendMode blendMode_ = graphics::BlendMode::Overlay;
    std::optional<graphics::ImagePtr> icon_;
    std::optional<std::string> text_;
    std::optional<graphics::Font> font_;
    std::optional<graphics::Color> textColor_;
    std::optional<graphics::Color> iconColor_;
    std::optional<graphics::Color> iconBackgroundColor_;
    std::optional<graphics::Color> shadowColor_;
};
