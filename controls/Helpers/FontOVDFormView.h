#pragma once

// The controls library's text fonts (the font category "OVDFormView"):
// Open Sans in five styles and Inconsolata, registered from the library's
// resource bundle on first use and handed out at 16 points.

#include "Platform/Foundation/Installable.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/FontTextStyle.h"

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>

// The six fonts, made once per set: one set installed for the process; a
// test starts from a fresh one (loaded again on first use) with
// OVDFormFonts::Scope.
class OVDFormFonts : public foundation::Installable<OVDFormFonts> {
public:
    static constexpr std::size_t Count = 6;

    // Registers the font files of the resource bundle and creates the fonts,
    // on the first call only (from any thread).
    void load();
    // Font `index` of the set (after load()); nullopt when no font of that
    // name could be created.
    std::optional<graphics::Font> font(std::size_t index);

private:
    // fonts_ is written once, under this flag, and only read after.
    std::once_flag loaded_;
    std::array<std::optional<graphics::Font>, Count> fonts_;
};

// Registers the six font files of the resource bundle and creates the
// fonts, once per installed set (OVDFormFonts); a failed registration
// writes "[ERROR] Failed to load fonts" to the console and the fonts are
// then whatever the names still find. Every accessor below calls it first.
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
