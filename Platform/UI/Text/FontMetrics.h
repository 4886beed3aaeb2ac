#pragma once

#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/FontTextStyle.h"

namespace ui {

// Scales fonts and values for a text style as the user's content size
// category (Application::preferredContentSizeCategory) asks: by the ratio
// of the style's size in that category to its size at Large.
class FontMetrics {
public:
    explicit FontMetrics(graphics::FontTextStyle style);
    // For Body.
    static FontMetrics defaultMetrics();

    graphics::FontTextStyle textStyle() const { return style_; }

    // The font at its size scaled for the current category, remembering the
    // style (so a label that adjusts for the category follows later changes).
    graphics::Font scaledFontForFont(const graphics::Font& font) const;
    double scaledValueForValue(double value) const;
    // The scale factor itself for a category.
    double scaleForCategory(graphics::ContentSizeCategory category) const;

private:
    graphics::FontTextStyle style_;
};

// The font of a text style at the application's content size category.
graphics::Font preferredFontForTextStyle(graphics::FontTextStyle style);

} // namespace ui
