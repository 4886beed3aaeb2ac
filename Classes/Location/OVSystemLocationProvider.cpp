/*
 * Receives fixes from the platform location manager and turns the last one of a batch into a
 * location on one of the application's maps. Indoor and outdoor placement share the same
 * projection and differ in how they find the map and what they test the point against. Each
 * refusal sets a named warning state and yields null, which is still passed on to
 * updateWithLocation; passing the same check later clears that state. The manager exists from
 * start to shutdown.
 */
#include "Classes/Location/OVSystemLocationProvider.h"

#include "Classes/Core/Config/Orvane.h"
#include "Classes/Location/OVAuthorization.h"
#include "Platform/Graphics/Rect.h"

namespace {

// A fix placed on a map: the centre of its uncertainty square in map units
// and half the width of that square.
struct Placement {
    graphics::Point point;
    double accuracy = 0;
};

// The square around the fix in the GPS plane, its half-side the accuracy in
// degrees of latitude, through the map's GPS transform.
Placement placeFixOnMap(const location::Location& fix, const OVMap& map) {
    // Metres become degrees of latitude: an accuracy of 111.131745 m gives a half-side of 0.001
    // degrees.
    const double r = fix.horizontalAccuracy() / OVSystemLocationProvider::MetersPerLatitudeDegree;
    // The y axis grows southwards, hence the negated latitude. Longitude is scaled by the map's
    // multiplier because the square uses the same half-side r on both axes. With a multiplier of
    // 0.64, latitude 50 and longitude 10 become (6.4, -50).
    const graphics::Point q{fix.coordinate().longitude * map.gpsMultiplier(), -fix.coordinate().latitude};
    const graphics::Rect placed = map.gpsTransform().apply(graphics::Rect(q.x - r, q.y - r, 2 * r, 2 * r));
    // The accuracy is measured after the transform and so is in map units, not metres: a placed
    // square 40 units wide gives 20.
    return {placed.center(), placed.width() / 2};
}

OVLocationPtr locationOnMap(const OVMap& map, const Placement& placement) {
    auto location = std::make_shared<OVLocation>();
    location->setMapKey(map.key());
    location->setPoint(placement.point);
    location->setAccuracy(placement.accuracy);
    return location;
}

// Read again for each outdoor fix, so a changed shared configuration applies from the next one.
// Without a shared configuration the value of a default OVConfig is used.
double outdoorLocationAccuracyThreshold() {
    if (const auto config = Orvane::sharedConfig()) return config->outdoorLocationAccuracyThreshold();
    return OVConfig().outdoorLocationAccuracyThreshold();
}

} // namespace

std::shared_ptr<OVSystemLocationProvider>
OVSystemLocationProvider::create(std::shared_ptr<OVClientLocationData> data,
                                 std::weak_ptr<OVLocationProviderDelegate> delegate) {
    auto provider = std::make_shared<OVSystemLocationProvider>(std::move(data), std::move(delegate));
    // Separate from the constructor because the manager's delegate is a weak reference to the
    // provider, which needs an owning shared pointer first.
    provider->start();
    return provider;
}

OVSystemLocationProvider::OVSystemLocationProvider(std::shared_ptr<OVClientLocationData> data,
                                                   std::weak_ptr<OVLocationProviderDelegate> delegate)
    : OVLocationProvider(std::move(data), std::move(delegate)) {}

// Named with its class because virtual dispatch does not reach a derived override from a
// destructor.
OVSystemLocationProvider::~OVSystemLocationProvider() { OVSystemLocationProvider::shutdown(); }

// Authorization is asked for once the manager reports the current status.
void OVSystemLocationProvider::start() {
    locationManager_ = std::make_shared<location::LocationManager>();
    // The delegate is set before updates start, so that no early status or fix is missed.
    locationManager_->setDelegate(weakSelf<OVSystemLocationProvider>());
    locationManager_->startUpdatingLocation();
}

void OVSystemLocationProvider::shutdown() {
    // A null manager means not started or already shut down, so repeated calls, including the
    // destructor's, do nothing.
    if (!locationManager_) return;
    locationManager_->stopUpdatingLocation();
    locationManager_ = nullptr;
}

void OVSystemLocationProvider::locationManagerDidChangeAuthorizationStatus(location::LocationManager& manager,
                                                                           location::AuthorizationStatus status) {
    // The handler writes its result straight into locationError_; the delegate is told when an
    // error is present afterwards, while a status without one passes silently.
    OVHandleAuthorizationStatus(manager.sharedSelf<location::LocationManager>(), status, &locationError_);
    if (locationError_) updateWithError(locationError_);
}

void OVSystemLocationProvider::locationManagerDidUpdateLocations(location::LocationManager&,
                                                                 const std::vector<location::LocationPtr>& locations) {
    // The last entry is the newest fix of the batch; earlier ones are not used, and a null last
    // entry drops the whole batch.
    if (locations.empty() || !locations.back()) return;
    const location::Location& fix = *locations.back();
    const auto& data = clientLocationData();
    const bool indoorCapable = data && data->appleLocationEnabled();
    // The presence of a floor decides the path for good: a fix that then fails the indoor checks
    // is not tried against the outdoor areas.
    if (indoorCapable && fix.floorLevel()) {
        clearWarningStateWithIdentifier("appleFloorMissing");
        updateWithLocation(locationWithIndoorCLLocation(fix));
        return;
    }
    // Without indoor positioning a missing floor is normal, so the warning is left alone.
    if (indoorCapable)
        setWarningStateWithIdentifier("appleFloorMissing",
                                      "Location did not contain a floor; Attempting outdoor location.");
    updateWithLocation(locationWithCLLocation(fix));
}

OVLocationPtr OVSystemLocationProvider::locationWithCLLocation(const location::Location& fix) {
    const double accuracy = fix.horizontalAccuracy();
    const double threshold = outdoorLocationAccuracyThreshold();
    // Compared in metres, before any projection. A fix exactly at the threshold is accepted. The
    // indoor path makes no such check.
    if (accuracy > threshold) {
        setWarningStateWithIdentifier("insufficientAccuracy",
                                      "Outdoor location accuracy is %@ [need %@]; Not using location.", accuracy,
                                      threshold);
        return nullptr;
    }
    clearWarningStateWithIdentifier("insufficientAccuracy");

    // Stands in when there is no client data: the loop then runs zero times and the fix ends as
    // out of bounds.
    static const std::vector<OVPlacemarkPtr> noAreas;
    const auto& data = clientLocationData();
    for (const auto& area : data ? data->outdoorAreas() : noAreas) {
        // The area key's parent is the key of the map the area lies on, needed for the lookup
        // below; an area without a shape cannot contain a point.
        if (!area->key() || !area->key()->parent() || !area->area()) continue;
        const auto found = data->outdoorAreaMaps().find(area->key()->parent()->copy());
        // Without its map an area has no GPS transform and no map key to
        // give a location.
        if (found == data->outdoorAreaMaps().end() || !found->second) continue;
        const OVMap& map = *found->second;
        // Projected anew for every area, because each shape is tested in the units of its own map.
        const Placement placement = placeFixOnMap(fix, map);
        // The centre alone must lie inside; the uncertainty square may reach beyond the area.
        // Where areas overlap, the order of the list decides.
        if (!area->area()->containsPoint(placement.point)) continue;
        clearWarningStateWithIdentifier("systemLocationOutOfBounds");
        return locationOnMap(map, placement);
    }
    setWarningStateWithIdentifier("systemLocationOutOfBounds",
                                  "Location does not fall on any known outdoor areas.\nLocation: %@,%@ +- %@m",
                                  fix.coordinate().latitude, fix.coordinate().longitude, accuracy);
    return nullptr;
}

OVLocationPtr OVSystemLocationProvider::locationWithIndoorCLLocation(const location::Location& fix) {
    const long level = fix.floorLevel().value_or(0);
    const auto& data = clientLocationData();
    // Missing client data, an unknown level and a null map entry all end as null, so one warning
    // covers the three. The level is converted because the maps are looked up by a floating-point
    // key.
    const OVMapPtr map = [&]() -> OVMapPtr {
        if (!data) return nullptr;
        const auto found = data->appleLocationMaps().find(static_cast<double>(level));
        return found == data->appleLocationMaps().end() ? nullptr : found->second;
    }();
    if (!map) {
        setWarningStateWithIdentifier("appleFloorNoMatch",
                                      "Indoor location is on a level %@ which is not associated with a map. Not using "
                                      "location.\nSystem location: %@",
                                      level, fix.description());
        return nullptr;
    }
    clearWarningStateWithIdentifier("appleFloorNoMatch");

    const Placement placement = placeFixOnMap(fix, *map);
    // The map spans from (0, 0) to its size, and again the centre alone is tested: on a map 1000
    // units wide, x = 1000.5 is refused.
    if (graphics::Rect(graphics::Point{}, map->size()).containsPoint(placement.point)) {
        clearWarningStateWithIdentifier("appleFloorOutOfBounds");
        return locationOnMap(*map, placement);
    }
    setWarningStateWithIdentifier(
        "appleFloorOutOfBounds",
        "Indoor location does not fall within the map area.\nLocation: %@,%@ +-%@m\nTranslated: %@ on map %@",
        fix.coordinate().latitude, fix.coordinate().longitude, fix.horizontalAccuracy(), placement.point.description(),
        map->key() ? map->key()->identifier() : std::string());
    return nullptr;
}
