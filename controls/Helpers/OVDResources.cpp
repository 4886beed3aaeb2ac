/*
 * Answers static resource lookups through one shared library object, which holds the caches and
 * does the loading and drawing; fixed values come from its base class. What is decided here is
 * that object's settings: the bundle, the order of scales to try, the size limits and the glyph
 * table. The shared object is looked up on every call, and no reference to it is kept here.
 */
#include "controls/Helpers/OVDResources.h"

#include "Classes/Core/Resources/OVResourceLibrary.h"

#include <algorithm>

namespace {

constexpr double kMaximumTextureSide = 150;
constexpr double kMaximumIconSide = 250;
constexpr int kLargestScale = 3;

// The screen's own scale first, then the others from the largest down, so
// a 2x screen tries 2, 3, 1 and a 1x screen 1, 3, 2.
std::vector<int> imageScales(double screenScale) {
    const int own = static_cast<int>(screenScale);
    std::vector<int> scales{own};
    // Starting at the larger of the two covers screens above 3x: a 4x screen tries 4, 3, 2, 1. The
    // own scale is skipped because it already leads the list.
    for (int scale = std::max(own, kLargestScale); scale >= 1; --scale)
        if (scale != own) scales.push_back(scale);
    return scales;
}

// The kit's table, with the controls library's own asset-beacon glyph and
// "plug" where the kit has "device_charging".
std::map<std::string, char32_t> glyphs() {
    // A copy, so the changes below do not reach the kit's table.
    auto table = OVResourceLibrary::placemarkGlyphs();
    table["asset_beacon"] = 0x0070;
    table.erase("device_charging");
    table["plug"] = 0xE907;
    return table;
}

std::shared_ptr<OVDResources::Library> library() { return OVDResources::Library::shared(); }

} // namespace

OVDResources::Library::Library()
    : OVResourceLibrary({
          .bundle = [] { return foundation::Bundle::kitResources(); },
          .imageScales = imageScales,
          .maximumTextureSide = kMaximumTextureSide,
          .maximumIconSide = kMaximumIconSide,
          .glyphs = glyphs(),
          .roundsGlyphBoxOutward = false,
      }) {}

std::shared_ptr<foundation::Bundle> OVDResources::bundle() { return library()->bundle(); }

graphics::ImagePtr OVDResources::imageNamed(const std::string& name) { return library()->imageNamed(name); }

graphics::ImagePtr OVDResources::imageNamed(const std::string& name, int scale) {
    return library()->imageNamedForScale(name, scale);
}

graphics::ImagePtr OVDResources::mapTextureNamed(const std::string& name) { return library()->mapTextureNamed(name); }

// Each shorter overload fills in one default and calls the next, so all three end in the same
// library call.
graphics::ImagePtr OVDResources::mapIconNamed(const std::string& type) { return mapIconNamed(type, {18, 16}); }

graphics::ImagePtr OVDResources::mapIconNamed(const std::string& type, graphics::Size size) {
    return mapIconNamed(type, size, std::nullopt);
}

graphics::ImagePtr OVDResources::mapIconNamed(const std::string& type, graphics::Size size,
                                              const std::optional<graphics::Color>& color) {
    return library()->mapIconNamed(type, size, color);
}

std::string OVDResources::iconFontName() { return OVResourceLibrary::iconFontName(); }

std::string OVDResources::iconStringForPlacemarkType(const std::string& type) {
    return library()->iconStringForPlacemarkType(type);
}

graphics::Color OVDResources::brannoxColor() { return OVResourceLibrary::brannoxColor(); }

void OVDResources::didReceiveMemoryWarning() { library()->emptyImageCache(); }
