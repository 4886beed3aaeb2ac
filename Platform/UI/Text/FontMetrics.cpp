/*
 * Scales sizes by the ratio between two sizes of the same text style, reading the application's
 * category at the time of the call. A result is a plain value, so a later category change does not
 * alter it by itself.
 */
#include "Platform/UI/Text/FontMetrics.h"

#include "Platform/UI/Views/Application.h"

namespace ui {

namespace {

graphics::ContentSizeCategory currentCategory() { return Application::shared()->preferredContentSizeCategory(); }

} // namespace

FontMetrics::FontMetrics(graphics::FontTextStyle style) : style_(style) {}

FontMetrics FontMetrics::defaultMetrics() { return FontMetrics(graphics::FontTextStyle::Body); }

double FontMetrics::scaleForCategory(graphics::ContentSizeCategory category) const {
    return graphics::pointSizeForTextStyle(style_, category) /
           graphics::pointSizeForTextStyle(style_, graphics::ContentSizeCategory::Large);
}

// Label's rescaledFont() needs the attached style to divide this ratio out again before it applies
// a new one.
graphics::Font FontMetrics::scaledFontForFont(const graphics::Font& font) const {
    return font.withSize(scaledValueForValue(font.pointSize())).withTextStyle(style_);
}

double FontMetrics::scaledValueForValue(double value) const { return value * scaleForCategory(currentCategory()); }

graphics::Font preferredFontForTextStyle(graphics::FontTextStyle style) {
    return graphics::Font::preferredFontForTextStyle(style, currentCategory());
}

} // namespace ui
