#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Graphics/Color.h"

#include <memory>
#include <optional>

class OVPlacemark;

// What the placemark's search records ask of the controls library: the PNG
// badge of a placemark (its type's glyph in the tint colour, white when
// none, on a disc of the placemark's colour) at `size` points. The controls
// library builds on the core, so the core declares what it needs here and
// the controls helpers implement it (OVDPlacemarkImageGeneratorCoreBridge).
// OVKitServices::install() (Classes/Kit), the one wiring call a host makes
// before Orvane::configure, installs that implementation; until something
// is installed there are no badges.
class OVPlacemarkImageProvider {
public:
    // The process-wide slot of the installed provider (empty until
    // installed). Tests install their own with Slot::Scope.
    using Slot = foundation::InstallableSlot<OVPlacemarkImageProvider>;

    virtual ~OVPlacemarkImageProvider() = default;

    // nullopt when no badge can be drawn.
    virtual std::optional<foundation::Data> imageDataForPlacemark(const OVPlacemark& placemark,
                                                                  const std::optional<graphics::Color>& tintColor,
                                                                  double size) = 0;

    // The installed provider, or nullptr.
    static std::shared_ptr<OVPlacemarkImageProvider> installed() { return Slot::shared(); }
    // Installs `provider` (nullptr: none).
    static void install(std::shared_ptr<OVPlacemarkImageProvider> provider) { Slot::install(std::move(provider)); }
};
