#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Color.h"

#include <memory>
#include <optional>

class OVPlacemark;

// What the placemark's search records ask of the controls library: the PNG
// badge of a placemark (its type's glyph in the tint colour, white when
// none, on a disc of the placemark's colour) at `size` points. The controls
// library builds on the core, so it installs its side here when it is
// linked; without it there are no badges.
class OVPlacemarkImageProvider {
public:
    virtual ~OVPlacemarkImageProvider() = default;

    // nullopt when no badge can be drawn.
    virtual std::optional<foundation::Data> imageDataForPlacemark(const OVPlacemark& placemark,
                                                                  const std::optional<graphics::Color>& tintColor,
                                                                  double size) = 0;

    // The installed provider, or nullptr.
    static std::shared_ptr<OVPlacemarkImageProvider> installed();
    static void install(std::shared_ptr<OVPlacemarkImageProvider> provider);
};
