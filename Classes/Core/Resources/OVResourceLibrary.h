#pragma once

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Size.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The images, map textures and icon-font icons of a resource bundle, with
// the caches behind them: images by name (misses remembered) and
// registered images and data share one cache that a memory warning
// empties; drawn icons are kept for good. The kit's resources
// (OVResources) and the controls library's (OVDResources) each have one
// installed for the process (their Library); they differ in the screen scales a name
// falls back over, their size limits and their glyph tables.
//
// Image lookups, registrations and the memory-warning flush may come from
// any thread: one lock guards the cache and files load outside it. Icons
// are drawn one at a time under a second lock.
class OVResourceLibrary {
public:
    struct Settings {
        // Where the resources come from; nullptr means the bundle is missing.
        std::function<std::shared_ptr<foundation::Bundle>()> bundle;
        // The file scales an image name tries, in order, on a screen of the
        // given scale (a scale of 1 or less means the file without suffix).
        std::function<std::vector<int>(double screenScale)> imageScales;
        // Limits of the larger side, in points.
        double maximumTextureSide = 150;
        double maximumIconSide = 150;
        // Placemark type → the icon font's code point; "generic" must be in it.
        std::map<std::string, char32_t> glyphs;
        // Centre the glyph's box rounded outward to whole points rather
        // than its exact ink box.
        bool roundsGlyphBoxOutward = false;
    };

    // Starts observing the application's memory warnings.
    explicit OVResourceLibrary(Settings settings);
    ~OVResourceLibrary();
    OVResourceLibrary(const OVResourceLibrary&) = delete;
    OVResourceLibrary& operator=(const OVResourceLibrary&) = delete;

    std::shared_ptr<foundation::Bundle> bundle() const;

    // The first file found over the scales of the main screen's scale,
    // cached under `name`; a miss is remembered until the cache is emptied.
    graphics::ImagePtr imageNamed(const std::string& name);
    // One file, not cached: the name's base plus "@<scale>x" (nothing for a
    // scale of 1 or less), with its extension ("png" when it has none).
    graphics::ImagePtr imageNamedForScale(const std::string& name, int scale) const;

    // The registry in the image cache's key space; an empty key, no image
    // or no data registers nothing.
    void registerImage(const graphics::ImagePtr& image, const std::string& key);
    graphics::ImagePtr imageForKey(const std::string& key) const;
    void registerData(const std::optional<foundation::Data>& data, const std::string& key);
    std::optional<foundation::Data> dataForKey(const std::string& key) const;

    // Images, misses and registrations alike.
    void emptyImageCache();

    // imageNamed; an image whose larger side exceeds the texture limit
    // throws an exception named "Exception" (the nothrow form logs and
    // answers nullptr).
    graphics::ImagePtr mapTextureNamed(const std::string& name);
    graphics::ImagePtr mapTextureNamed(const std::string& name, std::nothrow_t);

    // The type's glyph of the icon font centred in an image of `size` at
    // the main screen's scale, in `color` (black when none), drawn once per
    // type, size and colour. The size check follows the caching, so every
    // request above the icon limit throws (or, nothrow, logs and answers
    // nullptr). nullptr when the icon font is missing.
    graphics::ImagePtr mapIconNamed(const std::string& type, graphics::Size size,
                                    const std::optional<graphics::Color>& color);
    graphics::ImagePtr mapIconNamed(const std::string& type, graphics::Size size,
                                    const std::optional<graphics::Color>& color, std::nothrow_t);

    // The glyph (UTF-8) of a type; that of "generic" for a type not in the table.
    std::string iconStringForPlacemarkType(const std::string& type) const;

    static std::string iconFontName() { return "map-icons"; }
    // The kit's glyph table of the icon font: 88 placemark types.
    static const std::map<std::string, char32_t>& placemarkGlyphs();
    // Red 46, green 124, blue 190 of 255, opaque.
    static graphics::Color brannoxColor();

private:
    // The marker of an image that was looked for and not found.
    struct Missing {};
    using CacheEntry = std::variant<graphics::ImagePtr, foundation::Data, Missing>;

    std::optional<CacheEntry> cached(const std::string& key) const;
    void store(const std::string& key, CacheEntry entry);
    graphics::ImagePtr drawnIcon(const std::string& type, graphics::Size size,
                                 const std::optional<graphics::Color>& color);
    bool isLargerThan(const graphics::ImagePtr& image, double side) const;
    std::string tooLargeReason(const char* what, const std::string& name, double side) const;

    const Settings settings_;
    mutable foundation::Mutex cacheMutex_;
    std::map<std::string, CacheEntry> cache_ GUARDED_BY(cacheMutex_);
    foundation::Mutex iconMutex_;
    std::map<std::string, graphics::ImagePtr> icons_ GUARDED_BY(iconMutex_);
    foundation::ObserverToken memoryWarningObserver_;
};
