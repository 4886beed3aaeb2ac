#pragma once

#include "Classes/Core/Model/OVPlacemarkImageProvider.h"

// Hands the core's placemark search records the badges of
// OVDPlacemarkImageGenerator. OVKitServices::install() installs it as the
// core's OVPlacemarkImageProvider.
class OVDPlacemarkImageGeneratorCoreBridge : public OVPlacemarkImageProvider {
public:
    std::optional<foundation::Data> imageDataForPlacemark(const OVPlacemark& placemark,
                                                          const std::optional<graphics::Color>& tintColor,
                                                          double size) override;
};
