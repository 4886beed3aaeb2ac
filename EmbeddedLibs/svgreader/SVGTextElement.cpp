/*
 * Builds a text layer from values stored earlier: parsing fills the position, the setters may
 * supply a font, and layer() resolves the font, measures the text and sizes the frame from it.
 */
#include "EmbeddedLibs/svgreader/SVGTextElement.h"

#include "EmbeddedLibs/svgreader/SVGNumbers.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/TextAttributes.h"
#include "Platform/UI/Layers/TextLayer.h"

void OV_SVGTextElement::parseAttributes(const OV_SVGAttributes& attributes) {
    if (const auto* x = attributes.find("x")) x_ = OV_SVGNumberFromString(*x);
    // An attribute that is absent leaves its coordinate as it was, 0 by default.
    if (const auto* y = attributes.find("y")) y_ = OV_SVGNumberFromString(*y);
}

ui::LayerPtr OV_SVGTextElement::layer() const {
    const double size = fontSize_ > 0 ? fontSize_ : defaultFontSize;
    std::optional<graphics::Font> font;
    if (fontFamily_) font = graphics::Font::fontWithName(*fontFamily_, size);
    // Covers both a missing family and a name that yields no font, so the dereferences below hold.
    if (!font) font = graphics::Font::systemFont(size);
    const std::string& text = stringValue() ? *stringValue() : std::string();
    graphics::TextAttributes attributes;
    attributes.font = *font;
    // Empty text is not measured; its frame gets zero width and height.
    const graphics::Size measured = text.empty() ? graphics::Size{} : graphics::sizeWithAttributes(text, attributes);

    auto layer = makeLayer<ui::TextLayer>();
    if (identifier()) layer->setName(*identifier());
    layer->setFontName(font->familyName());
    layer->setFontSize(size);
    layer->setFrame({x_, y_, measured.width, measured.height});
    layer->setString(text);
    layer->setAlignmentMode(ui::TextAlignment::Left);
    layer->setForegroundColor(graphics::Color::black());
    return layer;
}
