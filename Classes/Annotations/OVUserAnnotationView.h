#pragma once

#include "Classes/Annotations/OVPulsingAnnotationView.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/Location/OVUserLocation.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Foundation/Timer.h"

#include <memory>
#include <optional>

// The user's position: the pulsing dot coloured by the kind of provider
// that made the location (or by the user location's own colours), a halo
// as wide as the location's accuracy at the map's zoom scale, greyed out
// once the location expires. It follows what its user location shows:
// each update there (point and location together) moves it, through the
// annotation manager, and recolours and resizes it, here.
class OVUserAnnotationView : public OVPulsingAnnotationView {
public:
    OVUserAnnotationView(const std::shared_ptr<OVUserLocation>& userLocation, std::string reuseIdentifier);
    ~OVUserAnnotationView() override;

    static graphics::Color colorUnknown() { return graphics::Color::rgba(1, 0, 0, 1); }
    static graphics::Color colorSystem() { return graphics::Color::rgba(0, 1, 0, 1); }
    static graphics::Color colorBeacon() { return graphics::Color::rgba(0, 0.478, 1, 1); }
    static graphics::Color colorSimulated() { return graphics::Color::rgba(1, 0, 1, 1); }
    static graphics::Color colorInactive() { return graphics::Color::rgba(0.666, 0.666, 0.666, 1); }
    // Provider type 4 stands for an expired location.
    static constexpr OVLocationProviderType InactiveType = 4;

    // The user location's own colour for the type when it has one, else the
    // class colour; none for a type outside 0 to 4.
    std::optional<graphics::Color> colorForType(OVLocationProviderType type) const;
    std::optional<graphics::Color> colorForLocation(const OVLocationPtr& location) const;

    const OVLocationPtr& location() const { return location_; }
    // Colours the dot, sizes the halo and schedules the greying at the
    // location's expiration.
    void setLocation(OVLocationPtr location);
    // Screen points per map unit.
    double mapZoomScale() const { return mapZoomScale_; }
    void setMapZoomScale(double scale);
    const std::shared_ptr<foundation::Timer>& agingTimer() const { return agingTimer_; }
    void agingTimerFired();

private:
    // The annotation, as what it is.
    std::weak_ptr<OVUserLocation> userLocation_;
    foundation::Observation shownObservation_;
    OVLocationPtr location_;
    double mapZoomScale_ = 0;
    std::shared_ptr<foundation::Timer> agingTimer_;
};
