#pragma once

namespace location {

// What the user allowed the application, with the platform's values. The
// status is process-wide; the host's environment decides it.
enum class AuthorizationStatus : int {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4,
};

// Whether the status lets the platform hand out location data (positions,
// ranged beacons, region events).
constexpr bool isAuthorized(AuthorizationStatus status) {
    return status == AuthorizationStatus::AuthorizedAlways || status == AuthorizationStatus::AuthorizedWhenInUse;
}

} // namespace location
