/*
 * Holds the user info behind a pointer to constant JSON, starting as an empty object; setting it
 * swaps in a new copy and leaves the earlier value unmodified.
 */
#include "Platform/UserNotifications/NotificationContent.h"

#include <nlohmann/json.hpp>

namespace usernotifications {

NotificationContent::NotificationContent()
    : userInfo_(std::make_shared<const foundation::JSON>(foundation::JSON::object())) {}

void NotificationContent::setUserInfo(const foundation::JSON& userInfo) {
    userInfo_ = std::make_shared<const foundation::JSON>(userInfo);
}

} // namespace usernotifications
