#pragma once

namespace usernotifications {

// What the user allowed the application, with the platform's values. The
// status is the notification centre's; the host (or a test) decides it.
enum class AuthorizationStatus : int {
    NotDetermined = 0,
    Denied = 1,
    Authorized = 2,
    Provisional = 3,
};

// What an authorization request asks for, with the platform's bits.
using AuthorizationOptions = unsigned;
inline constexpr AuthorizationOptions AuthorizationOptionBadge = 1 << 0;
inline constexpr AuthorizationOptions AuthorizationOptionSound = 1 << 1;
inline constexpr AuthorizationOptions AuthorizationOptionAlert = 1 << 2;

// Whether the status lets the application post notifications.
constexpr bool isAuthorized(AuthorizationStatus status) {
    return status == AuthorizationStatus::Authorized || status == AuthorizationStatus::Provisional;
}

} // namespace usernotifications
