/*
 * Declares an event that carries an optional screen name. The shorter constructor delegates to the
 * one that takes a type, and eventWithScreenName() returns the result as a shared pointer.
 */
#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsEvent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A screen of the host shown (collection 6, type 0).
class OVDAnalyticsScreenViewEvent : public OVDAnalyticsEvent {
public:
    OVDAnalyticsScreenViewEvent(std::int64_t type, std::optional<std::string> screenName)
        : OVDAnalyticsEvent(OVDAnalyticsCollectionScreenView, type), screenName_(std::move(screenName)) {}
    // Type 0.
    explicit OVDAnalyticsScreenViewEvent(std::optional<std::string> screenName)
        : OVDAnalyticsScreenViewEvent(0, std::move(screenName)) {}

    static std::shared_ptr<OVDAnalyticsScreenViewEvent> eventWithScreenName(std::optional<std::string> screenName);

    // An empty optional means no name was given, which differs from an empty string.
    const std::optional<std::string>& screenName() const { return screenName_; }

    void accept(OVDAnalyticsEventVisitor& visitor) const override;

private:
    std::optional<std::string> screenName_;
};
