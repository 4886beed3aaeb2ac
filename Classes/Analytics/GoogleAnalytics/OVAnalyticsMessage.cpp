/*
 * Builds the key and value maps that OVAnalyticsController sends as hits. A message either wraps a
 * finished dictionary or has eventHit() assemble one from optional parts. The two factories go the
 * second way with the kit's own category, so send() drops what they make.
 */
#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsMessage.h"

#include "Platform/Foundation/Format.h"

namespace {

// An absent part leaves its key out, while an empty string is still written as an empty value.
// With category "Shop", action "Open" and nothing else the hit is t=event, ec=Shop, ea=Open.
OVAnalyticsMessage::Dictionary eventHit(const std::optional<std::string>& category,
                                        const std::optional<std::string>& action,
                                        const std::optional<std::string>& label, std::optional<double> value,
                                        const std::optional<std::string>& appIdentifier) {
    OVAnalyticsMessage::Dictionary hit{{"t", "event"}};
    if (category) hit["ec"] = *category;
    if (action) hit["ea"] = *action;
    if (label) hit["el"] = *label;
    // The test is for presence, so a value of 0 is still sent.
    if (value) hit["ev"] = foundation::stringWithFormat("%@", *value);
    if (appIdentifier) hit["cd1"] = *appIdentifier;
    return hit;
}

} // namespace

OVAnalyticsMessage::OVAnalyticsMessage(Dictionary dictionary) : dictionary_(std::move(dictionary)) {}

OVAnalyticsMessage::OVAnalyticsMessage(Dictionary dictionary, std::optional<Dictionary> parameters)
    : dictionary_(std::move(dictionary)), parameters_(std::move(parameters)) {}

// parameters_ stays nullopt, so such a message sets nothing on the trackers.
OVAnalyticsMessage::OVAnalyticsMessage(const std::optional<std::string>& category,
                                       const std::optional<std::string>& action,
                                       const std::optional<std::string>& label, std::optional<double> value,
                                       const std::optional<std::string>& appIdentifier)
    : dictionary_(eventHit(category, action, label, value, appIdentifier)) {}

std::shared_ptr<OVAnalyticsMessage>
OVAnalyticsMessage::createWithSDKEvent(const std::string& event, std::optional<double> value,
                                       const std::optional<std::string>& appIdentifier) {
    return std::make_shared<OVAnalyticsMessage>(kSDKCategory, event, "apievent", value, appIdentifier);
}

// Differs from a usage event just in its label.
std::shared_ptr<OVAnalyticsMessage>
OVAnalyticsMessage::createWithDeprecation(const std::string& operation, std::optional<double> value,
                                          const std::optional<std::string>& appIdentifier) {
    return std::make_shared<OVAnalyticsMessage>(kSDKCategory, operation, "deprecation", value, appIdentifier);
}
