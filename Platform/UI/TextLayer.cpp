/*
 * Stores the text and style of a text layer. Font size and foreground colour go through
 * changeValue under a key and can also be read and written by that key; the other properties are
 * plainly stored.
 */
#include "Platform/UI/TextLayer.h"

namespace ui {

LayerPtr TextLayer::copyLayer() const { return LayerPtr(new TextLayer(*this)); }

void TextLayer::setString(std::string string) { string_ = std::move(string); }
void TextLayer::setFontName(std::string name) { fontName_ = std::move(name); }
void TextLayer::setFontSize(double size) { changeValue("fontSize", fontSize_, size); }
void TextLayer::setForegroundColor(const graphics::Color& color) {
    changeValue("foregroundColor", foregroundColor_, color);
}
void TextLayer::setAlignmentMode(TextAlignment alignment) { alignmentMode_ = alignment; }
void TextLayer::setWrapped(bool wrapped) { wrapped_ = wrapped; }
void TextLayer::setTruncationMode(TextTruncation truncation) { truncationMode_ = truncation; }

// The key strings must stay the same here, in setPropertyValue and in the setters' changeValue
// calls. Other keys go to Layer.
std::optional<AnimatableValue> TextLayer::propertyValue(const std::string& key) const {
    if (key == "fontSize") return fontSize_;
    if (key == "foregroundColor") return foregroundColor_;
    return Layer::propertyValue(key);
}

bool TextLayer::setPropertyValue(const std::string& key, const AnimatableValue& value) {
    // Writes through the setter, so a change by key takes the same path as a direct call.
    if (key == "fontSize") return assignValue<double>(value, [&](auto v) { setFontSize(v); });
    if (key == "foregroundColor")
        return assignValue<graphics::Color>(value, [&](auto v) { setForegroundColor(v); });
    return Layer::setPropertyValue(key, value);
}

} // namespace ui
