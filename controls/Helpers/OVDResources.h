#pragma once

#include "Classes/Core/Resources/OVResourceLibrary.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Size.h"

#include <memory>
#include <optional>
#include <string>

// The controls library's resources from "OrvaneResources.bundle": images
// by name with a fallback over screen scales, map textures and placemark
// icons drawn from the "map-icons" font. Lookups may come from any thread.
class OVDResources {
public:
    // The library behind these calls, with its caches (images, data and
    // drawn icons): one installed for the process, made with the controls library's
    // settings; a test starts from empty caches with OVDResources::Library::Scope.
    class Library : public OVResourceLibrary, public foundation::Installable<Library> {
    public:
        Library();
    };

    // nullptr when the bundle is missing.
    static std::shared_ptr<foundation::Bundle> bundle();

    // The file for the main screen's scale s (truncated), else the first of
    // the scales from max(s, 3) down to 1 that has one; cached, misses
    // included, until the next memory warning.
    static graphics::ImagePtr imageNamed(const std::string& name);
    // The one file of that scale ("name@2x.png"; no suffix for a scale of 1
    // or less; "png" unless the name has an extension); not cached.
    static graphics::ImagePtr imageNamed(const std::string& name, int scale);

    // imageNamed; throws an exception named "Exception" when its larger
    // side exceeds 150 points.
    static graphics::ImagePtr mapTextureNamed(const std::string& name);

    // The type's glyph centred in an image of `size` (18 × 16 when not
    // given) in `color` (black when none), drawn once per type, size and
    // colour; throws an exception named "Exception" on every request whose
    // larger side exceeds 250 points.
    static graphics::ImagePtr mapIconNamed(const std::string& type);
    static graphics::ImagePtr mapIconNamed(const std::string& type, graphics::Size size);
    static graphics::ImagePtr mapIconNamed(const std::string& type, graphics::Size size,
                                           const std::optional<graphics::Color>& color);

    // "map-icons".
    static std::string iconFontName();
    // The type's glyph; the one of "generic" (U+0022) for an empty or unknown type.
    static std::string iconStringForPlacemarkType(const std::string& type);
    // Red 46, green 124, blue 190 of 255, opaque.
    static graphics::Color brannoxColor();

    // Empties the image cache (images and remembered misses); drawn icons stay.
    static void didReceiveMemoryWarning();
};
