/*
 * Rebuilds an attributed text run by run in another font family and one common point size.
 */
#include "Classes/MapScreen/Base/MutableAttributedStringFontChange.h"

#include "Platform/Graphics/FontDescriptor.h"

#include <string_view>

void ov_setFontFace(graphics::AttributedText& text, const graphics::Font& font) {
    graphics::AttributedText refonted;
    const std::string_view characters = text.string();
    for (const auto& run : text.runs()) {
        graphics::TextAttributes attributes = run.attributes;
        attributes.font = graphics::Font::fontWithDescriptor(
            run.attributes.font.fontDescriptor().withFamily(font.familyName()), font.pointSize());
        refonted.append(characters.substr(run.start, run.length), attributes);
    }
    // Replaced only after the loop, which reads the old text's runs; each run's other attributes
    // were copied along.
    text = std::move(refonted);
}
