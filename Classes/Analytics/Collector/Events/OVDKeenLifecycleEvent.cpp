/*
 * Names the lifecycle events for the collector. The type number indexes two parallel tables, one
 * of labels and one of event types, so a new event needs an entry at the same position in both.
 * Only the opened event can add a field of its own.
 */
#include "Classes/Analytics/Collector/Events/OVDKeenLifecycleEvent.h"

#include <nlohmann/json.hpp>

std::optional<std::string> OVDKeenLifecycleEvent::label() const {
    // The position is the type: index 3 is "Application Login" and pairs with "application_login"
    // in the other table.
    static const char* const labels[] = {"Application Opened",
                                         "Application Launched",
                                         "Application Force Closed",
                                         "Application Login",
                                         "Application Logout",
                                         "Application Backgrounded",
                                         "Notifications Enabled",
                                         "Notifications Disabled",
                                         "Location Permissions Granted",
                                         "Location Permissions Disabled",
                                         "Terms Accepted",
                                         "Session Start"};
    return entry(labels, type());
}

std::optional<std::string> OVDKeenLifecycleEvent::eventType() const {
    // Must keep the order of the labels. An entry added to only one table would pair each later
    // label with another event's type.
    static const char* const types[] = {"application_opened",
                                        "application_launched",
                                        "application_force_closed",
                                        "application_login",
                                        "application_logout",
                                        "application_backgrounded",
                                        "notifications_enabled",
                                        "notifications_disabled",
                                        "location_permissions_granted",
                                        "location_permissions_disabled",
                                        "terms_accepted",
                                        "session_start"};
    return entry(types, type());
}

void OVDKeenLifecycleEvent::addFields(foundation::JSON& json) const {
    // The type is tested as well because the constructor takes a URL with any type; for types
    // other than 0 it is not written.
    if (type() == 0 && url_) json["url"] = *url_;
}
