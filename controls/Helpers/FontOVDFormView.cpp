/*
 * Registers the bundled font files and hands out one shared set of fonts made from them. The
 * accessors go through storedFont, which loads the set before it reads from it, so a caller needs
 * no setup. Loading tries each font by name and falls back to the file that was registered for it;
 * a font found neither way stays empty and its accessor returns nullopt.
 */
#include "controls/Helpers/FontOVDFormView.h"

#include "Platform/Graphics/FontRegistry.h"
#include "Platform/UI/Text/FontMetrics.h"
#include "controls/Helpers/OVDResources.h"

#include <array>
#include <iostream>
#include <mutex>
#include <string>

namespace {

constexpr double kFontSize = 16;
constexpr double kTitleFontSize = 13;
constexpr const char* kFontFileType = "ttf";

// Each font: its file in the resource bundle and its name once registered.
struct FontResource {
    const char* file;
    const char* name;
};
// The order must match FontIndex, whose values are used as indexes into fonts_, which is filled in
// this order.
constexpr std::array<FontResource, OVDFormFonts::Count> kFonts{{
    {"Open Sans regular", "OpenSans-Regular"},
    {"Open Sans semibold", "OpenSans-SemiBold"},
    {"Open Sans bold", "OpenSans-Bold"},
    {"Open Sans italic", "OpenSans-Italic"},
    {"Open Sans bolditalic", "OpenSans-BoldItalic"},
    {"Inconsolata regular", "Inconsolata-Regular"},
}};
enum FontIndex { Regular, SemiBold, Bold, Italic, BoldItalic, Inconsolata };

// Registers the six font files of the bundle, noting in `paths` those that
// registered; false when any of them is missing or no font.
bool registerFontFiles(std::array<std::optional<std::string>, kFonts.size()>& paths) {
    auto bundle = OVDResources::bundle();
    bool registered = bundle != nullptr;
    // A failure does not end the loop: the remaining files still get their turn and just the final
    // result is false.
    for (std::size_t i = 0; i < kFonts.size(); ++i) {
        auto path = bundle ? bundle->pathForResource(kFonts[i].file, kFontFileType) : std::nullopt;
        if (path && !graphics::FontRegistry::registerFontFile(*path).empty()) {
            paths[i] = path;
        } else {
            registered = false;
        }
    }
    return registered;
}

std::optional<graphics::Font> storedFont(FontIndex index) {
    // The set is fetched once, so load and font act on the same one even if another is installed
    // in between.
    auto fonts = OVDFormFonts::shared();
    fonts->load();
    return fonts->font(index);
}

} // namespace

void OVDFormFonts::load() {
    // Threads that arrive during the first load wait here until it is done, so they see the
    // finished fonts_.
    std::call_once(loaded_, [this] {
        std::array<std::optional<std::string>, kFonts.size()> paths;
        if (!registerFontFiles(paths)) std::cerr << "[ERROR] Failed to load fonts" << std::endl;
        for (std::size_t i = 0; i < kFonts.size(); ++i) {
            auto& font = fonts_[i];
            font = graphics::Font::fontWithName(kFonts[i].name, kFontSize);
            // The bundle's Inconsolata keeps its upstream PostScript name
            // ("Inconsolata"), so a registered file also answers for its name.
            if (!font && paths[i]) font = graphics::Font::fromFile(*paths[i], kFontSize);
        }
    });
}

// Also nullopt for an index past the last font, and before load() has run.
std::optional<graphics::Font> OVDFormFonts::font(std::size_t index) {
    return index < fonts_.size() ? fonts_[index] : std::nullopt;
}

void initializeFonts() { OVDFormFonts::shared()->load(); }

std::optional<graphics::Font> ovd_openSans() { return storedFont(Regular); }
std::optional<graphics::Font> ovd_openSansSemiBold() { return storedFont(SemiBold); }
std::optional<graphics::Font> ovd_openSansBold() { return storedFont(Bold); }
std::optional<graphics::Font> ovd_openSansItalic() { return storedFont(Italic); }
std::optional<graphics::Font> ovd_openSansBoldItalic() { return storedFont(BoldItalic); }
std::optional<graphics::Font> ovd_inconsolata() { return storedFont(Inconsolata); }

std::optional<graphics::Font> ovd_titleFont() {
    auto regular = storedFont(Regular);
    if (!regular) return std::nullopt;
    return regular->withSize(kTitleFontSize);
}

graphics::Font ovd_dynamicFont(const graphics::Font& font, graphics::FontTextStyle textStyle) {
    initializeFonts();
    // Scaling starts from the size `font` comes with, 16 or 13 points for the accessors above.
    return ui::FontMetrics(textStyle).scaledFontForFont(font);
}
