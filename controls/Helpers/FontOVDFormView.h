#pragma once

// The controls library's text fonts (the font category "OVDFormView"):
// Open Sans in five styles and Inconsolata, registered from the library's
// resource bundle on first use and handed out at 16 points.

#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/FontTextStyle.h"

#include <optional>

// Registers the six font files of the resource bundle and creates the
// fonts, once per process; a failed registration writes "[ERROR] Failed to
// load fonts" to the console and the fonts are then whatever the names
// still find. Every accessor below calls it first.
void initializeFonts();

// The 16-point fonts; nullopt when no font of that name could be created.
std::optional<graphics::Font> ovd_openSans();
std::optional<graphics::Font> ovd_openSansSemiBold();
std::optional<graphics::Font> ovd_openSansBold();
std::optional<graphics::Font> ovd_openSansItalic();
std::optional<graphics::Font> ovd_openSansBoldItalic();
std::optional<graphics::Font> ovd_inconsolata();
// Regular Open Sans at 13 points.
std::optional<graphics::Font> ovd_titleFont();

// `font` scaled for the user's preferred text size as the text style scales.
graphics::Font ovd_dynamicFont(const graphics::Font& font, graphics::FontTextStyle textStyle);
