#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsEvent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// An event of the application's life (collection 3). Types: 0 opened (also
// by a URL), 1 launched, 2 force-closed, 3 / 4 sign-in succeeded / failed,
// 5 logged out, 6 backgrounded, 7 / 8 notifications enabled / disabled,
// 9 / 10 location sharing enabled / disabled, 11 terms accepted, 12 local
// notification received.
class OVDAnalyticsLifecycleEvent : public OVDAnalyticsEvent {
public:
    // No URL, not from the background.
    explicit OVDAnalyticsLifecycleEvent(std::int64_t type);
    OVDAnalyticsLifecycleEvent(std::int64_t type, std::optional<std::string> url, bool fromBackground);

    static std::shared_ptr<OVDAnalyticsLifecycleEvent> openedEvent();
    static std::shared_ptr<OVDAnalyticsLifecycleEvent> urlEvent(std::optional<std::string> url, bool fromBackground);
    static std::shared_ptr<OVDAnalyticsLifecycleEvent> launchEvent();
    static std::shared_ptr<OVDAnalyticsLifecycleEvent> forceClosedEvent();
    static std::shared_ptr<OVDAnalyticsLifecycleEvent> loginEvent(bool succeeded);
    static std::shared_ptr<OVDAnalyticsLifecycleEvent> logoutEvent();
    static std::shared_ptr<OVDAnalyticsLifecycleEvent> backgroundedEvent();
    static std::shared_ptr<OVDAnalyticsLifecycleEvent> notificationsEnabledEvent(bool enabled);
    static std::shared_ptr<OVDAnalyticsLifecycleEvent> locationSharingEnabledEvent(bool enabled);
    static std::shared_ptr<OVDAnalyticsLifecycleEvent> termsAcceptedEvent();
    static std::shared_ptr<OVDAnalyticsLifecycleEvent> localNotificationReceivedEvent();

    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> url) { url_ = std::move(url); }
    bool fromBackground() const { return fromBackground_; }
    void setFromBackground(bool fromBackground) { fromBackground_ = fromBackground; }

    void accept(OVDAnalyticsEventVisitor& visitor) const override;

private:
    std::optional<std::string> url_;
    bool fromBackground_;
};
