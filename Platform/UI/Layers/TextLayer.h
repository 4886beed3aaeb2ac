#pragma once

#include "Platform/UI/Layers/Layer.h"

#include <string>

namespace ui {

enum class TextAlignment { Natural, Left, Right, Center, Justified };
enum class TextTruncation { None, Start, End, Middle };

// A layer that shows a string in one font: Helvetica 36 in opaque white by
// default, natural alignment, on one line unless wrapped. Animatable keys
// beyond the layer's: "fontSize", "foregroundColor". It lays the text out
// and draws itself (drawInContext), and the renderer asks it again at every
// rendering.
class TextLayer : public Layer {
public:
    TextLayer() = default;
    LayerPtr copyLayer() const override;

    // Sets the string in the bounds from their top left: on one line per
    // paragraph (cut at the width, or truncated as truncationMode says)
    // unless wrapped, when lines wrap at words and, with a truncation
    // mode, the last line that fits the height ends in "…". A font name
    // the registry does not know falls back to the system font.
    void drawInContext(graphics::Context& context) override;
    bool renderOwnContent(graphics::Context& context) override { return renderByDrawingInContext(context); }

    const std::string& string() const { return string_; }
    void setString(std::string string);
    // A font family or face name as the font registry knows it.
    const std::string& fontName() const { return fontName_; }
    void setFontName(std::string name);
    double fontSize() const { return fontSize_; }
    void setFontSize(double size);
    graphics::Color foregroundColor() const { return foregroundColor_; }
    void setForegroundColor(const graphics::Color& color);
    TextAlignment alignmentMode() const { return alignmentMode_; }
    void setAlignmentMode(TextAlignment alignment);
    bool isWrapped() const { return wrapped_; }
    void setWrapped(bool wrapped);
    TextTruncation truncationMode() const { return truncationMode_; }
    void setTruncationMode(TextTruncation truncation);

protected:
    std::optional<AnimatableValue> propertyValue(const std::string& key) const override;
    bool setPropertyValue(const std::string& key, const AnimatableValue& value) override;
    TextLayer(const TextLayer& other) = default;

private:
    std::string string_;
    std::string fontName_ = "Helvetica";
    double fontSize_ = 36;
    graphics::Color foregroundColor_ = graphics::Color::white();
    TextAlignment alignmentMode_ = TextAlignment::Natural;
    bool wrapped_ = false;
    TextTruncation truncationMode_ = TextTruncation::None;
};

} // namespace ui
