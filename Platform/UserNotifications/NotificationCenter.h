#pragma once

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"
#include "Platform/UserNotifications/AuthorizationStatus.h"
#include "Platform/UserNotifications/Notification.h"
#include "Platform/UserNotifications/NotificationRequest.h"
#include "Platform/UserNotifications/NotificationSettings.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace usernotifications {

// The application's notification centre: the current one is the installed
// instance, which a host or a test replaces (NotificationCenter::Scope).
//
// The application asks for authorization, reads its settings and adds
// requests; the answers come on the centre's own background queue. An added
// request waits as pending until the main queue runs next, then is
// delivered: it joins the delivered list (replacing a delivered notification
// of the same identifier), which tests and the demo host read. A request
// added while the application is not authorized is refused and never
// delivered. The device's side (the user's choices) is set directly; every
// authorization request and every added request is recorded.
class NotificationCenter : public foundation::Object, public foundation::Installable<NotificationCenter> {
public:
    // How the user answers an authorization request made while the status
    // is not determined: not at all, allowing, or denying.
    enum class PromptAnswer { None, Allow, Deny };

    using AuthorizationCompletion = std::function<void(bool granted, const foundation::ErrorPtr& error)>;
    using SettingsCompletion = std::function<void(const NotificationSettings& settings)>;
    using AddCompletion = std::function<void(const foundation::ErrorPtr& error)>;
    using DeliveredCompletion = std::function<void(const std::vector<NotificationPtr>& notifications)>;

    // Not determined, no prompt answer, nothing delivered.
    NotificationCenter();
    ~NotificationCenter() override;

    static std::shared_ptr<NotificationCenter> currentNotificationCenter() { return shared(); }

    // MARK: The application's side

    // Asks the user when the status is not determined (the prompt answer
    // decides); `granted` tells whether the application is then authorized.
    void requestAuthorization(AuthorizationOptions options, AuthorizationCompletion completion);
    void getNotificationSettings(SettingsCompletion completion);
    // The completion (may be empty) hears nil, or ErrorNotificationsNotAllowed
    // when the application is not authorized.
    void addNotificationRequest(NotificationRequestPtr request, AddCompletion completion = nullptr);
    void getDeliveredNotifications(DeliveredCompletion completion);
    void removePendingNotificationRequests(const std::vector<std::string>& identifiers);
    void removeAllPendingNotificationRequests();
    void removeDeliveredNotifications(const std::vector<std::string>& identifiers);
    void removeAllDeliveredNotifications();

    // MARK: The device's side

    AuthorizationStatus authorizationStatus() const;
    // The user's choice in the settings.
    void setAuthorizationStatus(AuthorizationStatus status);
    void setAuthorizationPromptAnswer(PromptAnswer answer);

    // Requests waiting for delivery, in the order added.
    std::vector<NotificationRequestPtr> pendingNotificationRequests() const;
    // Delivered notifications, oldest first.
    std::vector<NotificationPtr> deliveredNotifications() const;
    // Every request the application added, refused ones included, in order.
    std::vector<NotificationRequestPtr> addedRequests() const;
    // The options of every authorization request, in order.
    std::vector<AuthorizationOptions> authorizationRequests() const;

private:
    NotificationSettings settings() const;
    void deliver(const NotificationRequestPtr& request);
    // Runs fn on the centre's queue, keeping the centre alive.
    void answer(std::function<void()> fn);

    foundation::DispatchQueuePtr queue_;
    mutable foundation::Mutex mutex_;
    AuthorizationStatus authorizationStatus_ GUARDED_BY(mutex_) = AuthorizationStatus::NotDetermined;
    PromptAnswer promptAnswer_ GUARDED_BY(mutex_) = PromptAnswer::None;
    std::vector<NotificationRequestPtr> pending_ GUARDED_BY(mutex_);
    std::vector<NotificationPtr> delivered_ GUARDED_BY(mutex_);
    std::vector<NotificationRequestPtr> added_ GUARDED_BY(mutex_);
    std::vector<AuthorizationOptions> authorizationRequests_ GUARDED_BY(mutex_);
};

using NotificationCenterPtr = std::shared_ptr<NotificationCenter>;

} // namespace usernotifications
