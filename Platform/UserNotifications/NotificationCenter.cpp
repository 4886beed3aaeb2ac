/*
 * Simulates a notification centre in memory. An added request is recorded, and if authorized it
 * goes to the pending list and then, through a task on the main queue, to the delivered list.
 * Completions run on the centre's own queue by way of answer, with values captured beforehand. The
 * status, the prompt answer and the lists are shared between threads under one mutex, which is
 * released before any work is queued.
 */
#include "Platform/UserNotifications/NotificationCenter.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UserNotifications/NotificationError.h"

#include <algorithm>

namespace usernotifications {

namespace {

bool hasIdentifier(const std::vector<std::string>& identifiers, const std::string& identifier) {
    return std::ranges::find(identifiers, identifier) != identifiers.end();
}

} // namespace

NotificationCenter::NotificationCenter()
    : queue_(foundation::DispatchQueue::create("usernotifications.NotificationCenter")) {}

NotificationCenter::~NotificationCenter() = default;

// MARK: - Authorization and settings

void NotificationCenter::requestAuthorization(AuthorizationOptions options, AuthorizationCompletion completion) {
    bool granted;
    {
        foundation::MutexLock lock(mutex_);
        authorizationRequests_.push_back(options);
        // The prompt answer counts only while the status is undetermined. With Allow set, the
        // first request turns the status to Authorized and grants; changing the answer to Deny
        // afterwards leaves the next request granted too. With None the status stays undetermined
        // and granted is false.
        if (authorizationStatus_ == AuthorizationStatus::NotDetermined && promptAnswer_ != PromptAnswer::None)
            authorizationStatus_ =
                promptAnswer_ == PromptAnswer::Allow ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
        granted = isAuthorized(authorizationStatus_);
    }
    if (completion) answer([completion = std::move(completion), granted] { completion(granted, nullptr); });
}

void NotificationCenter::getNotificationSettings(SettingsCompletion completion) {
    if (!completion) return;
    // The settings are read now, on the caller's thread, so a status change made before the
    // completion runs does not show in it.
    answer([completion = std::move(completion), settings = settings()] { completion(settings); });
}

NotificationSettings NotificationCenter::settings() const {
    const AuthorizationStatus status = authorizationStatus();
    // Disabled is what remains for a denied status; the same value then fills all three settings.
    NotificationSetting setting = NotificationSetting::Disabled;
    if (isAuthorized(status)) setting = NotificationSetting::Enabled;
    else if (status == AuthorizationStatus::NotDetermined) setting = NotificationSetting::NotSupported;
    return {status, setting, setting, setting};
}

AuthorizationStatus NotificationCenter::authorizationStatus() const {
    foundation::MutexLock lock(mutex_);
    return authorizationStatus_;
}

void NotificationCenter::setAuthorizationStatus(AuthorizationStatus status) {
    foundation::MutexLock lock(mutex_);
    authorizationStatus_ = status;
}

void NotificationCenter::setAuthorizationPromptAnswer(PromptAnswer answer) {
    foundation::MutexLock lock(mutex_);
    promptAnswer_ = answer;
}

// MARK: - Requests

void NotificationCenter::addNotificationRequest(NotificationRequestPtr request, AddCompletion completion) {
    if (!request) return;
    bool allowed;
    {
        foundation::MutexLock lock(mutex_);
        // Recorded ahead of the authorization check, so that refused requests are listed too.
        added_.push_back(request);
        allowed = isAuthorized(authorizationStatus_);
        if (allowed) {
            // A waiting request with the same identifier is replaced, and the new one joins at the
            // back rather than taking the old place.
            std::erase_if(pending_, [&](const auto& p) { return p->identifier() == request->identifier(); });
            pending_.push_back(request);
        }
    }
    if (allowed) {
        // Delivering in a later main-queue task leaves time to remove or replace the request. The
        // captured pointer keeps the centre alive until then.
        foundation::DispatchQueue::main()->async(
            [self = sharedSelf<NotificationCenter>(), request] { self->deliver(request); });
    }
    if (completion) {
        // This runs on a different queue from the delivery, so the completion may come before or
        // after the notification is delivered.
        answer([completion = std::move(completion), allowed] {
            completion(allowed ? nullptr : makeError(ErrorNotificationsNotAllowed));
        });
    }
}

// Delivers the request unless it was removed or replaced while pending.
void NotificationCenter::deliver(const NotificationRequestPtr& request) {
    auto notification = std::make_shared<Notification>(foundation::Clock::current()->now(), request);
    foundation::MutexLock lock(mutex_);
    // Erases by pointer, not by identifier. If A and then B are added with the identifier "x", B
    // replaces A in the pending list; A's task finds nothing and returns, and B's task delivers B.
    // Matching identifiers here would let A's task consume B's entry.
    if (std::erase(pending_, request) == 0) return;
    // The older notification is dropped and the new one appended, which keeps the list in delivery
    // order with one entry per identifier.
    std::erase_if(delivered_, [&](const auto& d) { return d->request()->identifier() == request->identifier(); });
    delivered_.push_back(std::move(notification));
}

void NotificationCenter::getDeliveredNotifications(DeliveredCompletion completion) {
    if (!completion) return;
    answer([completion = std::move(completion), delivered = deliveredNotifications()] { completion(delivered); });
}

void NotificationCenter::removePendingNotificationRequests(const std::vector<std::string>& identifiers) {
    foundation::MutexLock lock(mutex_);
    // Removal here also cancels delivery: the task already queued for the request finds it gone.
    // Identifiers that match nothing are ignored.
    std::erase_if(pending_, [&](const auto& p) { return hasIdentifier(identifiers, p->identifier()); });
}

void NotificationCenter::removeAllPendingNotificationRequests() {
    foundation::MutexLock lock(mutex_);
    pending_.clear();
}

void NotificationCenter::removeDeliveredNotifications(const std::vector<std::string>& identifiers) {
    foundation::MutexLock lock(mutex_);
    std::erase_if(delivered_, [&](const auto& d) { return hasIdentifier(identifiers, d->request()->identifier()); });
}

void NotificationCenter::removeAllDeliveredNotifications() {
    foundation::MutexLock lock(mutex_);
    delivered_.clear();
}

// MARK: - Records

std::vector<NotificationRequestPtr> NotificationCenter::pendingNotificationRequests() const {
    foundation::MutexLock lock(mutex_);
    // Returns a copy made under the lock, so the caller can iterate while the centre changes; the
    // request objects themselves are shared.
    return pending_;
}

std::vector<NotificationPtr> NotificationCenter::deliveredNotifications() const {
    foundation::MutexLock lock(mutex_);
    return delivered_;
}

std::vector<NotificationRequestPtr> NotificationCenter::addedRequests() const {
    foundation::MutexLock lock(mutex_);
    return added_;
}

std::vector<AuthorizationOptions> NotificationCenter::authorizationRequests() const {
    foundation::MutexLock lock(mutex_);
    return authorizationRequests_;
}

void NotificationCenter::answer(std::function<void()> fn) {
    // The lambda holds self without using it, to keep the centre alive until fn has run. fn runs
    // without mutex_ held by this code, so a completion can call back into the centre.
    queue_->async([self = sharedSelf<NotificationCenter>(), fn = std::move(fn)] { fn(); });
}

} // namespace usernotifications
