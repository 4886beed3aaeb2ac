/*
 * Publishes changes of the user's dot to observers and stores custom marker colours by provider
 * type. Both kinds of observer hang on the single observable shown_, and the colour setter and
 * getter share slotForType, so they agree on which types have a slot.
 */
#include "Classes/Location/OVUserLocation.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Platform/Foundation/MainThread.h"

OVUserLocation::OVUserLocation() : title_(ErrorHelpers::localizedString("Current Location")) {
    foundation::assertMainThread();
}

OVUserLocation::~OVUserLocation() = default;

foundation::Observation OVUserLocation::observePoint(PointObserver observer) {
    foundation::assertMainThread();
    // Registered on the whole Shown value, so a location change that keeps the point can call the
    // observer with two equal points.
    return shown_.observe([observer = std::move(observer)](const Shown& oldShown, const Shown& newShown) {
        observer(oldShown.point, newShown.point);
    });
}

foundation::Observation OVUserLocation::observeShown(ShownObserver observer) {
    foundation::assertMainThread();
    return shown_.observe(std::move(observer));
}

// Templated on Self so that one switch gives setCustomColor a writable slot and the const
// customColor a read-only one.
template <class Self>
auto* OVUserLocation::slotForType(Self& self, OVLocationProviderType type) {
    decltype(&self.colorUnknownCustom_) slot = nullptr;
    switch (type) {
    case OVLocationProviderTypeNone: slot = &self.colorUnknownCustom_; break;
    case OVLocationProviderTypeSystem: slot = &self.colorSystemCustom_; break;
    case OVLocationProviderTypeBeacon: slot = &self.colorBeaconCustom_; break;
    case OVLocationProviderTypeSimulated: slot = &self.colorSimulatedCustom_; break;
    case InactiveType: slot = &self.colorInactiveCustom_; break;
    default: break;
    }
    return slot;
}

void OVUserLocation::setCustomColor(std::optional<graphics::Color> color, OVLocationProviderType type) {
    foundation::assertMainThread();
    if (auto* slot = slotForType(*this, type)) *slot = color;
}

std::optional<graphics::Color> OVUserLocation::customColor(OVLocationProviderType type) const {
    const auto* slot = slotForType(*this, type);
    return slot ? *slot : std::nullopt;
}
