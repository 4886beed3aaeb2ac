/*
 * Pairs a request with its delivery date; the description shows the request's identifier, or
 * nothing in its place when the request is null.
 */
#include "Platform/UserNotifications/Notification.h"

namespace usernotifications {

Notification::Notification(foundation::Date date, NotificationRequestPtr request)
    : date_(date), request_(std::move(request)) {}

std::string Notification::description() const {
    return "<Notification " + (request_ ? request_->identifier() : std::string()) + ">";
}

} // namespace usernotifications
