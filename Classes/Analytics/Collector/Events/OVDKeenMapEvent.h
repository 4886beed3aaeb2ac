/*
 * Reports that a map was shown. The factory stores the map's ID with type 0, and the inherited
 * toJSON() adds it after the common keys.
 */
#pragma once

#include "Classes/Analytics/Collector/Events/OVDKeenPayload.h"

#include <memory>
#include <optional>
#include <string>

// Collection "maps", type 0: a map shown ("map" {"id"}).
class OVDKeenMapEvent : public OVDKeenPayload {
public:
    OVDKeenMapEvent(std::int64_t type, std::optional<std::string> mapID)
        : OVDKeenPayload(type), mapID_(std::move(mapID)) {}

    static std::shared_ptr<OVDKeenMapEvent> viewWithMapID(std::optional<std::string> mapID) {
        return std::make_shared<OVDKeenMapEvent>(0, std::move(mapID));
    }

    std::optional<std::string> category() const override { return "Maps"; }
    std::optional<std::string> label() const override;
    std::optional<std::string> eventType() const override;
    std::string collection() const override { return "maps"; }

private:
    void addFields(foundation::JSON& json) const override;

    // May be unset; the event is still valid to write, and its payload then has no "map" key.
    std::optional<std::string> mapID_;
};
