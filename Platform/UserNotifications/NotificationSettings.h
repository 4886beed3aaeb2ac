#pragma once

#include "Platform/UserNotifications/AuthorizationStatus.h"

namespace usernotifications {

// Whether one way of presenting notifications is on, with the platform's values.
enum class NotificationSetting : int {
    NotSupported = 0,
    Disabled = 1,
    Enabled = 2,
};

// The application's notification settings as the user left them: every way
// of presenting is on while the application is authorized, off once it is
// denied, and not yet there while the user has not decided.
struct NotificationSettings {
    AuthorizationStatus authorizationStatus = AuthorizationStatus::NotDetermined;
    NotificationSetting alertSetting = NotificationSetting::NotSupported;
    NotificationSetting soundSetting = NotificationSetting::NotSupported;
    NotificationSetting badgeSetting = NotificationSetting::NotSupported;
};

} // namespace usernotifications
