/*
 * Forwards the core's request for badge data straight to the generator, keeping no state or cache
 * of its own.
 */
#include "controls/Helpers/OVDPlacemarkImageGeneratorCoreBridge.h"

#include "controls/Helpers/OVDPlacemarkImageGenerator.h"

std::optional<foundation::Data> OVDPlacemarkImageGeneratorCoreBridge::imageDataForPlacemark(
    const OVPlacemark& placemark, const std::optional<graphics::Color>& tintColor, double size) {
    return OVDPlacemarkImageGenerator::imageDataForPlacemark(placemark, tintColor, size);
}
