/*
 * Makes the lifecycle events, turning each named occurrence into a type code. Factories without a
 * URL go through eventOfType() and the one-argument constructor, which delegates to the full one;
 * urlEvent() calls the full one directly.
 */
#include "Classes/Analytics/Base/OVDAnalyticsLifecycleEvent.h"

#include "Classes/Analytics/Base/OVDAnalyticsEventVisitor.h"

namespace {

using Event = OVDAnalyticsLifecycleEvent;

std::shared_ptr<Event> eventOfType(std::int64_t type) { return std::make_shared<Event>(type); }

} // namespace

OVDAnalyticsLifecycleEvent::OVDAnalyticsLifecycleEvent(std::int64_t type)
    : OVDAnalyticsLifecycleEvent(type, std::nullopt, false) {}

OVDAnalyticsLifecycleEvent::OVDAnalyticsLifecycleEvent(std::int64_t type, std::optional<std::string> url,
                                                       bool fromBackground)
    : OVDAnalyticsEvent(OVDAnalyticsCollectionLifecycle, type), url_(std::move(url)), fromBackground_(fromBackground) {}

std::shared_ptr<Event> Event::openedEvent() { return eventOfType(0); }

std::shared_ptr<Event> Event::urlEvent(std::optional<std::string> url, bool fromBackground) {
    // Shares type 0 with openedEvent(), so a visitor can tell the two apart only by url() and
    // fromBackground(); with an empty URL and false they look the same.
    return std::make_shared<Event>(0, std::move(url), fromBackground);
}

std::shared_ptr<Event> Event::launchEvent() { return eventOfType(1); }
std::shared_ptr<Event> Event::forceClosedEvent() { return eventOfType(2); }
// The lower code of the pair stands for true: loginEvent(true) gives type 3, loginEvent(false)
// type 4.
std::shared_ptr<Event> Event::loginEvent(bool succeeded) { return eventOfType(succeeded ? 3 : 4); }
std::shared_ptr<Event> Event::logoutEvent() { return eventOfType(5); }
std::shared_ptr<Event> Event::backgroundedEvent() { return eventOfType(6); }
std::shared_ptr<Event> Event::notificationsEnabledEvent(bool enabled) { return eventOfType(enabled ? 7 : 8); }
// Same order as above: enabled gives 9, disabled 10.
std::shared_ptr<Event> Event::locationSharingEnabledEvent(bool enabled) { return eventOfType(enabled ? 9 : 10); }
std::shared_ptr<Event> Event::termsAcceptedEvent() { return eventOfType(11); }
std::shared_ptr<Event> Event::localNotificationReceivedEvent() { return eventOfType(12); }

void OVDAnalyticsLifecycleEvent::accept(OVDAnalyticsEventVisitor& visitor) const { visitor.visit(*this); }
