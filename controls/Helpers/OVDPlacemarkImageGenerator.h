#pragma once

#include "Classes/Core/Model/OVPlacemark.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

#include <optional>
#include <string>

// The disc-shaped badges of placemarks: the icon-font glyph of a type in a
// tint colour (white when none) centred on a disc of the placemark's colour
// (the shared theme's accent colour when none). Badges, and on request
// their PNG data, are kept in the resources' registry, so each is drawn
// once per type, colours and whole size until a memory warning. Main
// thread; sizes above 150 points throw as the icon renderer does.
class OVDPlacemarkImageGenerator {
public:
    // The badge of the placemark's type on its colour.
    static graphics::ImagePtr imageForPlacemark(const OVPlacemark& placemark,
                                                const std::optional<graphics::Color>& tintColor, double size);
    // The PNG data of that badge, registered under the badge's key plus
    // "-data"; nullopt when there is no badge.
    static std::optional<foundation::Data>
    imageDataForPlacemark(const OVPlacemark& placemark, const std::optional<graphics::Color>& tintColor, double size);
    // "<type>-<tint>-<background>-<whole size>", the colours by their
    // description as passed ("(null)" for none), the size truncated.
    static std::string cacheKeyForPlacemarkType(const std::string& type,
                                                const std::optional<graphics::Color>& tintColor,
                                                const std::optional<graphics::Color>& backgroundColor, double size);
    // The badge; nullptr when the icon cannot be drawn (no icon font, a
    // size that is not positive).
    static graphics::ImagePtr imageForPlacemarkType(const std::string& type,
                                                    const std::optional<graphics::Color>& tintColor,
                                                    const std::optional<graphics::Color>& backgroundColor, double size);
};
