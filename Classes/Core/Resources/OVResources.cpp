/*
 * Gives the rest of the kit static access to one shared resource library, set up with the kit's
 * bundle, scales, limits and glyph table. Most calls fetch the shared library and forward to it,
 * so caching, locking and size checks happen there. Two lookups by key and two icon shorthands are
 * built on the other static calls.
 */
#include "Classes/Core/Resources/OVResources.h"

#include "Classes/Core/Config/OVAnalyticsSetup.h"
#include "Classes/Core/Resources/OVResourceLibrary.h"

namespace {

// Screens of scale 1 take the plain file and fall back to the "@2x" one;
// every other screen takes the "@2x" file only.
std::vector<int> imageScales(double screenScale) {
    // On a 3x screen "logo" is looked for as "logo@2x" alone, so an image shipped without an "@2x"
    // file is found on 1x screens only.
    if (screenScale == 1) return {1, 2};
    return {2};
}

// Fetched for each call rather than kept in a static, so that calls follow the library installed
// at that moment.
std::shared_ptr<OVResources::Library> library() { return OVResources::Library::shared(); }

} // namespace

OVResources::Library::Library()
    : OVResourceLibrary({
          .bundle = [] { return foundation::Bundle::kitResources(); },
          .imageScales = imageScales,
          .maximumTextureSide = 150,
          .maximumIconSide = 150,
          .glyphs = OVResourceLibrary::placemarkGlyphs(),
          .roundsGlyphBoxOutward = true,
      }) {}

std::shared_ptr<foundation::Bundle> OVResources::bundle() { return library()->bundle(); }

graphics::ImagePtr OVResources::imageNamed(const std::string& name) { return library()->imageNamed(name); }

// False also for a key that holds data or a remembered miss, since imageForKey gives nullptr for
// both.
bool OVResources::hasImageForKey(const std::string& key) { return imageForKey(key) != nullptr; }

void OVResources::registerImage(const graphics::ImagePtr& image, const std::string& key) {
    library()->registerImage(image, key);
}

graphics::ImagePtr OVResources::imageForKey(const std::string& key) { return library()->imageForKey(key); }

bool OVResources::hasDataForKey(const std::string& key) { return dataForKey(key).has_value(); }

void OVResources::registerData(const std::optional<foundation::Data>& data, const std::string& key) {
    library()->registerData(data, key);
}

std::optional<foundation::Data> OVResources::dataForKey(const std::string& key) { return library()->dataForKey(key); }

graphics::ImagePtr OVResources::mapTextureNamed(const std::string& name) { return library()->mapTextureNamed(name); }

graphics::ImagePtr OVResources::mapTextureNamed(const std::string& name, std::nothrow_t) {
    // The tag must be passed on, because it selects the overload that logs; without it this call
    // would throw.
    return library()->mapTextureNamed(name, std::nothrow);
}

graphics::ImagePtr OVResources::mapIconNamed(const std::string& type, graphics::Size size,
                                             const std::optional<graphics::Color>& color) {
    return library()->mapIconNamed(type, size, color);
}

graphics::ImagePtr OVResources::mapIconNamed(const std::string& type, graphics::Size size,
                                             const std::optional<graphics::Color>& color, std::nothrow_t) {
    return library()->mapIconNamed(type, size, color, std::nothrow);
}

graphics::ImagePtr OVResources::mapIconNamed(const std::string& type, graphics::Size size) {
    return mapIconNamed(type, size, std::nullopt);
}

graphics::ImagePtr OVResources::mapIconNamed(const std::string& type) {
    // The report is skipped when no analytics are installed; the icon is drawn either way.
    if (auto analytics = OVAnalyticsSetup::installed()) analytics->reportDeprecation("+[OVResources mapIconNamed:]");
    return mapIconNamed(type, {18, 16});
}

std::string OVResources::iconStringForPlacemarkType(const std::string& type) {
    return library()->iconStringForPlacemarkType(type);
}

graphics::Color OVResources::brannoxColor() { return OVResourceLibrary::brannoxColor(); }

// Does the same flush as the library's own memory-warning observer, so running both is harmless;
// drawn icons stay.
void OVResources::didReceiveMemoryWarning() { library()->emptyImageCache(); }
