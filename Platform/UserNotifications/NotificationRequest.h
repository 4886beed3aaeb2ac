#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/UserNotifications/NotificationContent.h"

#include <memory>
#include <string>

namespace usernotifications {

class NotificationRequest;
using NotificationRequestPtr = std::shared_ptr<NotificationRequest>;

// A local notification the application asks the centre to deliver. It has
// no trigger: it is delivered as soon as the centre takes it. A request with
// the identifier of an earlier one replaces it.
class NotificationRequest : public foundation::Object {
public:
    NotificationRequest(std::string identifier, NotificationContent content);

    static NotificationRequestPtr requestWithIdentifier(std::string identifier, NotificationContent content);

    const std::string& identifier() const { return identifier_; }
    const NotificationContent& content() const { return content_; }

    std::string description() const override;

private:
    std::string identifier_;
    NotificationContent content_;
};

} // namespace usernotifications
