/*
 * Records one entry into or exit from a beacon region with its time, and writes it as JSON.
 */
#include "Classes/Location/OVBeaconRegionEvent.h"

#include <nlohmann/json.hpp>

OVBeaconRegionEvent::OVBeaconRegionEvent() = default;

OVBeaconRegionEvent::OVBeaconRegionEvent(double timestamp, location::BeaconRegionPtr region, bool enter)
    : timestamp_(timestamp), region_(std::move(region)), enter_(enter) {}

OVBeaconRegionEvent::~OVBeaconRegionEvent() = default;

foundation::JSON OVBeaconRegionEvent::JSON() const {
    const auto orNull = [](const std::optional<std::uint16_t>& value) {
        return value ? foundation::JSON(*value) : foundation::JSON(nullptr);
    };
    // Each element is a pair that starts with a string, which makes the JSON library build an
    // object. Without a region its three fields are null.
    return {
        {"timestamp", timestamp_},
        {"kind", enter_ ? "enter" : "exit"},
        {"uuid", region_ ? foundation::JSON(region_->proximityUUID().uuidString()) : foundation::JSON(nullptr)},
        {"major", region_ ? orNull(region_->major()) : foundation::JSON(nullptr)},
        {"minor", region_ ? orNull(region_->minor()) : foundation::JSON(nullptr)},
    };
}
