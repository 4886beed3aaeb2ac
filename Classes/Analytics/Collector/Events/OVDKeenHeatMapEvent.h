/*
 * Wraps a location as a heat map payload. The event shares ownership of the location, and its
 * facts are read only when toJSON() runs. The collection name is also a static function, so code
 * without an event can ask for it, and collection() returns the same string through the base
 * class.
 */
#pragma once

#include "Classes/Analytics/Collector/Events/OVDKeenPayload.h"

#include <memory>

class OVLocation;

// Collection "heatmaps", type 0: where the user is ("coordinates" in map
// units and the "map").
class OVDKeenHeatMapEvent : public OVDKeenPayload {
public:
    OVDKeenHeatMapEvent(std::int64_t type, std::shared_ptr<OVLocation> location)
        : OVDKeenPayload(type), location_(std::move(location)) {}

    static std::shared_ptr<OVDKeenHeatMapEvent> eventWithLocation(std::shared_ptr<OVLocation> location) {
        return std::make_shared<OVDKeenHeatMapEvent>(0, std::move(location));
    }
    static std::string collectionName() { return "heatmaps"; }

    std::optional<std::string> category() const override { return "Heatmap Events"; }
    std::optional<std::string> label() const override;
    std::optional<std::string> eventType() const override;
    std::string collection() const override { return collectionName(); }

private:
    void addFields(foundation::JSON& json) const override;

    // When null, the payload has only the common keys.
    std::shared_ptr<OVLocation> location_;
};
