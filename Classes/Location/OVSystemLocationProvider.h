#pragma once

#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVLocationProvider.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Location/LocationManagerDelegate.h"

#include <memory>
#include <vector>

// Places the platform location service's fixes on the application's maps
// through each map's GPS transform. With the venue's platform indoor
// positioning (`appleLocationEnabled`) a fix carrying a floor picks its map
// by floor level; any other fix picks the first outdoor area that contains
// it. A refused fix gives no location, only a named warning state.
// Authorization errors are kept in locationError() and reported. Main
// thread only.
class OVSystemLocationProvider : public OVLocationProvider, public location::LocationManagerDelegate {
public:
    // Metres per degree of latitude.
    static constexpr double MetersPerLatitudeDegree = 111131.745;

    // Builds the provider, which then creates its platform manager, becomes
    // its delegate and starts location updates.
    static std::shared_ptr<OVSystemLocationProvider> create(std::shared_ptr<OVClientLocationData> data,
                                                            std::weak_ptr<OVLocationProviderDelegate> delegate);
    ~OVSystemLocationProvider() override;
    OVSystemLocationProvider(const OVSystemLocationProvider&) = delete;
    OVSystemLocationProvider& operator=(const OVSystemLocationProvider&) = delete;

    OVLocationProviderType type() const override { return OVLocationProviderTypeSystem; }
    // The last authorization error; nullptr while access is fine.
    foundation::ErrorPtr locationError() const override { return locationError_; }
    void setLocationError(foundation::ErrorPtr error) { locationError_ = std::move(error); }
    // Stops location updates and drops the platform manager.
    void shutdown() override;

    // nullptr after shutdown.
    const location::LocationManagerPtr& locationManager() const { return locationManager_; }

    // The fix placed on the first outdoor area containing it, or nullptr
    // (warning states "insufficientAccuracy", "systemLocationOutOfBounds").
    OVLocationPtr locationWithCLLocation(const location::Location& fix);
    // The fix placed on its floor's map, or nullptr (warning states
    // "appleFloorNoMatch", "appleFloorOutOfBounds"). The fix must carry a
    // floor.
    OVLocationPtr locationWithIndoorCLLocation(const location::Location& fix);

    // location::LocationManagerDelegate
    void locationManagerDidChangeAuthorizationStatus(location::LocationManager& manager,
                                                     location::AuthorizationStatus status) override;
    void locationManagerDidUpdateLocations(location::LocationManager& manager,
                                           const std::vector<location::LocationPtr>& locations) override;

    // Use create().
    OVSystemLocationProvider(std::shared_ptr<OVClientLocationData> data,
                             std::weak_ptr<OVLocationProviderDelegate> delegate);

private:
    void start();

    location::LocationManagerPtr locationManager_;
    foundation::ErrorPtr locationError_;
};

using OVSystemLocationProviderPtr = std::shared_ptr<OVSystemLocationProvider>;
