/*
 * Colours the user's dot and sizes its halo from what the user location shows. Each change arrives
 * through the observation and passes through setLocation, which recolours, resizes and replaces
 * the one-shot timer that greys the dot at expiry. A zoom change touches only the halo, using the
 * location kept by the last setLocation.
 */
#include "Classes/Annotations/OVUserAnnotationView.h"

OVUserAnnotationView::OVUserAnnotationView(const std::shared_ptr<OVUserLocation>& userLocation,
                                           std::string reuseIdentifier)
    : OVPulsingAnnotationView(userLocation, std::move(reuseIdentifier)), userLocation_(userLocation) {
    // The observation goes with the view, which is used on the main thread
    // only: the observer never outlives it.
    if (userLocation)
        shownObservation_ = userLocation->observeShown(
            [this](const OVUserLocation::Shown&, const OVUserLocation::Shown& shown) { setLocation(shown.location); });
}

OVUserAnnotationView::~OVUserAnnotationView() {
    if (agingTimer_) agingTimer_->invalidate();
}

std::optional<graphics::Color> OVUserAnnotationView::colorForType(OVLocationProviderType type) const {
    std::optional<graphics::Color> color;
    switch (type) {
    case OVLocationProviderTypeNone: color = colorUnknown(); break;
    case OVLocationProviderTypeSystem: color = colorSystem(); break;
    case OVLocationProviderTypeBeacon: color = colorBeacon(); break;
    case OVLocationProviderTypeSimulated: color = colorSimulated(); break;
    case InactiveType: color = colorInactive(); break;
    default: break;
    }
    if (const auto user = userLocation_.lock())
        if (auto custom = user->customColor(type)) color = custom;
    return color;
}

std::optional<graphics::Color> OVUserAnnotationView::colorForLocation(const OVLocationPtr& location) const {
    if (!location) return colorForType(OVLocationProviderTypeNone);
    return colorForType(location->isExpired() ? InactiveType : location->providerType());
}

void OVUserAnnotationView::setLocation(OVLocationPtr location) {
    location_ = std::move(location);
    setAnnotationColor(colorForLocation(location_));
    // The zoom is unchanged, but the halo also depends on the new accuracy: 10 at a scale of 2
    // gives a width of 20.
    setMapZoomScale(mapZoomScale_);
    if (agingTimer_) agingTimer_->invalidate();
    agingTimer_ = nullptr;
    // An expired location was already given the inactive colour above and needs no timer.
    if (location_ && location_->isExpired()) return;
    // Without a location the interval is 0, so the unknown colour gives way to the inactive one as
    // soon as the timer fires.
    const double interval = location_ ? location_->expiration().timeIntervalSinceNow() : 0;
    std::weak_ptr<OVUserAnnotationView> weak = weakSelf<OVUserAnnotationView>();
    agingTimer_ = foundation::Timer::scheduledTimer(interval, false, [weak](foundation::Timer&) {
        if (auto self = weak.lock()) self->agingTimerFired();
    });
}

void OVUserAnnotationView::setMapZoomScale(double scale) {
    mapZoomScale_ = scale;
    setHaloWidth((location_ ? location_->accuracy() : 0) * scale);
}

void OVUserAnnotationView::agingTimerFired() {
    std::optional<graphics::Color> color;
    if (const auto user = userLocation_.lock()) color = user->customColor(InactiveType);
    setAnnotationColor(color ? color : colorInactive());
}
