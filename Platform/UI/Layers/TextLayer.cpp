/*
 * Lays out and draws one string from the layer's settings, afresh at each drawInContext, so a
 * setter has only to store its value and have the change noted. Font size and colour pass through
 * changeValue under the same keys that propertyValue and setPropertyValue compare, so the
 * spellings must stay alike in all three. The other settings are stored directly, followed by
 * noteChange, and their names get no answer here: such a key goes on to Layer.
 */
#include "Platform/UI/Layers/TextLayer.h"

#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/TextLayout.h"

namespace ui {

namespace {

graphics::TextAlignment paragraphAlignment(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::Natural: return graphics::TextAlignment::Natural;
    case TextAlignment::Left: return graphics::TextAlignment::Left;
    case TextAlignment::Right: return graphics::TextAlignment::Right;
    case TextAlignment::Center: return graphics::TextAlignment::Center;
    case TextAlignment::Justified: return graphics::TextAlignment::Justified;
    }
    return graphics::TextAlignment::Natural;
}

// Truncation outranks wrapping: `wrapped` decides only when the mode is None, giving WordWrap or
// Clip.
graphics::LineBreakMode lineBreakMode(bool wrapped, TextTruncation truncation) {
    switch (truncation) {
    case TextTruncation::Start: return graphics::LineBreakMode::TruncateHead;
    case TextTruncation::Middle: return graphics::LineBreakMode::TruncateMiddle;
    case TextTruncation::End: return graphics::LineBreakMode::TruncateTail;
    case TextTruncation::None: break;
    }
    return wrapped ? graphics::LineBreakMode::WordWrap : graphics::LineBreakMode::Clip;
}

} // namespace

LayerPtr TextLayer::copyLayer() const { return LayerPtr(new TextLayer(*this)); }

void TextLayer::drawInContext(graphics::Context& context) {
    // Standardized, a rectangle of negative width or height covers the same area with positive
    // sizes, so the text starts at its real top left.
    const graphics::Rect b = bounds().standardized();
    if (string_.empty() || b.isEmpty()) return;
    graphics::TextAttributes attributes;
    attributes.font =
        graphics::Font::fontWithName(fontName_, fontSize_).value_or(graphics::Font::systemFont(fontSize_));
    attributes.color = foregroundColor_;
    attributes.paragraphStyle.alignment = paragraphAlignment(alignmentMode_);
    attributes.paragraphStyle.lineBreakMode = lineBreakMode(wrapped_, truncationMode_);
    // The line break mode alone cannot tell the two cases apart: End gives TruncateTail whether
    // wrapped or not. This flag is true only for the wrapped one.
    const bool truncatesLastLine = wrapped_ && truncationMode_ != TextTruncation::None;
    const graphics::TextLayout layout(graphics::AttributedText(string_, attributes), b.size, 0, truncatesLastLine);
    layout.draw(context, b.origin);
}

void TextLayer::setString(std::string string) {
    string_ = std::move(string);
    noteChange();
}
void TextLayer::setFontName(std::string name) {
    fontName_ = std::move(name);
    noteChange();
}
void TextLayer::setFontSize(double size) { changeValue("fontSize", fontSize_, size); }
void TextLayer::setForegroundColor(const graphics::Color& color) {
    changeValue("foregroundColor", foregroundColor_, color);
}
void TextLayer::setAlignmentMode(TextAlignment alignment) {
    alignmentMode_ = alignment;
    noteChange();
}
void TextLayer::setWrapped(bool wrapped) {
    wrapped_ = wrapped;
    noteChange();
}
void TextLayer::setTruncationMode(TextTruncation truncation) {
    truncationMode_ = truncation;
    noteChange();
}

std::optional<AnimatableValue> TextLayer::propertyValue(const std::string& key) const {
    if (key == "fontSize") return fontSize_;
    if (key == "foregroundColor") return foregroundColor_;
    return Layer::propertyValue(key);
}

bool TextLayer::setPropertyValue(const std::string& key, const AnimatableValue& value) {
    // Going through the setter gives a value set by key the same changeValue call as a direct one.
    if (key == "fontSize") return assignValue<double>(value, [&](auto v) { setFontSize(v); });
    if (key == "foregroundColor") return assignValue<graphics::Color>(value, [&](auto v) { setForegroundColor(v); });
    return Layer::setPropertyValue(key, value);
}

} // namespace ui
