#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Object.h"
#include "Platform/UserNotifications/NotificationRequest.h"

#include <memory>

namespace usernotifications {

// A request the centre delivered, with the date (on the installed clock) it
// was delivered at.
class Notification : public foundation::Object {
public:
    Notification(foundation::Date date, NotificationRequestPtr request);

    foundation::Date date() const { return date_; }
    const NotificationRequestPtr& request() const { return request_; }

    std::string description() const override;

private:
    foundation::Date date_;
    NotificationRequestPtr request_;
};

using NotificationPtr = std::shared_ptr<Notification>;

} // namespace usernotifications
