/*
 * Declares an event that pairs the map collection with an optional map identifier, which has no
 * setter.
 */
#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsEvent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A map shown (collection 5, type 0).
class OVDAnalyticsMapEvent : public OVDAnalyticsEvent {
public:
    OVDAnalyticsMapEvent(std::int64_t type, std::optional<std::string> mapID)
        : OVDAnalyticsEvent(OVDAnalyticsCollectionMap, type), mapID_(std::move(mapID)) {}

    static std::shared_ptr<OVDAnalyticsMapEvent> eventWithMapID(std::optional<std::string> mapID);

    // The reference points into the event, so copy the value if it must outlive it.
    const std::optional<std::string>& mapID() const { return mapID_; }

    void accept(OVDAnalyticsEventVisitor& visitor) const override;

private:
    std::optional<std::string> mapID_;
};
