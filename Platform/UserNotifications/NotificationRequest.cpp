/*
 * Pairs an identifier with the content to deliver; the class has no setters, so a change takes a
 * new request.
 */
#include "Platform/UserNotifications/NotificationRequest.h"

namespace usernotifications {

NotificationRequest::NotificationRequest(std::string identifier, NotificationContent content)
    : identifier_(std::move(identifier)), content_(std::move(content)) {}

NotificationRequestPtr NotificationRequest::requestWithIdentifier(std::string identifier, NotificationContent content) {
    return std::make_shared<NotificationRequest>(std::move(identifier), std::move(content));
}

// Leaves out the title; with an empty body the text ends in ": >".
std::string NotificationRequest::description() const {
    return "<NotificationRequest " + identifier_ + ": " + content_.body() + ">";
}

} // namespace usernotifications
