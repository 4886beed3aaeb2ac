#include "controls/Helpers/OVDPlacemarkImageGeneratorCoreBridge.h"

#include "controls/Helpers/OVDPlacemarkImageGenerator.h"

std::optional<foundation::Data> OVDPlacemarkImageGeneratorCoreBridge::imageDataForPlacemark(
    const OVPlacemark& placemark, const std::optional<graphics::Color>& tintColor, double size) {
    return OVDPlacemarkImageGenerator::imageDataForPlacemark(placemark, tintColor, size);
}

// Every program that links the controls helpers pulls this in (the
// library's link options name the symbol), so the core finds the badges
// before any placemark asks for one.
extern "C" {
extern const int orvane_controls_helpers_core_bridge;
const int orvane_controls_helpers_core_bridge = [] {
    OVPlacemarkImageProvider::install(std::make_shared<OVDPlacemarkImageGeneratorCoreBridge>());
    return 1;
}();
}
