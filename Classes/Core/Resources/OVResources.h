#pragma once

#include "Classes/Core/Resources/OVResourceLibrary.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Size.h"

#include <memory>
#include <new>
#include <optional>
#include <string>

// The kit's resource bundle ("OrvaneResources.bundle"): images by name,
// textures for floor-plan fills, placemark icons drawn from the "map-icons"
// font, and one process-wide cache of images and data that other
// components may register into. A memory warning empties the cache.
class OVResources {
public:
    // The library behind these calls, with its caches (images, data and
    // drawn icons): one installed for the process, made with the kit's
    // settings; a test starts from empty caches with OVResources::Library::Scope.
    class Library : public OVResourceLibrary, public foundation::Installable<Library> {
    public:
        Library();
    };

    // The resource bundle, or nullptr when it is missing.
    static std::shared_ptr<foundation::Bundle> bundle();

    // The image for the main screen's scale ("@2x" files; a 1x screen falls
    // back to them). Missing images are remembered until a memory warning.
    static graphics::ImagePtr imageNamed(const std::string& name);

    static bool hasImageForKey(const std::string& key);
    static void registerImage(const graphics::ImagePtr& image, const std::string& key);
    static graphics::ImagePtr imageForKey(const std::string& key);
    static bool hasDataForKey(const std::string& key);
    static void registerData(const std::optional<foundation::Data>& data, const std::string& key);
    static std::optional<foundation::Data> dataForKey(const std::string& key);

    // A fill texture; throws an exception named "Exception" when its larger
    // side is above 150. The std::nothrow form logs and answers nullptr
    // instead, for callers on worker threads.
    static graphics::ImagePtr mapTextureNamed(const std::string& name);
    static graphics::ImagePtr mapTextureNamed(const std::string& name, std::nothrow_t);

    // The placemark icon of a type, drawn from the icon font in `color`
    // (black when none) and cached per type, size and colour; throws like
    // mapTextureNamed when larger than 150.
    static graphics::ImagePtr mapIconNamed(const std::string& type, graphics::Size size,
                                           const std::optional<graphics::Color>& color);
    static graphics::ImagePtr mapIconNamed(const std::string& type, graphics::Size size,
                                           const std::optional<graphics::Color>& color, std::nothrow_t);
    static graphics::ImagePtr mapIconNamed(const std::string& type, graphics::Size size);
    // Outdated: an 18 × 16 icon.
    static graphics::ImagePtr mapIconNamed(const std::string& type);

    static std::string iconFontName() { return "map-icons"; }
    // The glyph of a placemark type; the "generic" glyph for unknown types.
    static std::string iconStringForPlacemarkType(const std::string& type);
    // The brand colour: red 46, green 124, blue 190.
    static graphics::Color brannoxColor();

    // Empties the image cache (registered images and data included).
    static void didReceiveMemoryWarning();
};
