/*
 * Declares one event class for several kinds of interaction, told apart by the type number given
 * to the constructor. The static factories choose that number and fill a Fields value, which stays
 * with the event and is read when the payload is written. A new kind needs a factory, an entry in
 * each table indexed by type and, if it carries new data, a field that addFields writes.
 */
#pragma once

#include "Classes/Analytics/Collector/Events/OVDKeenCampaign.h"
#include "Classes/Analytics/Collector/Events/OVDKeenPayload.h"

#include <memory>
#include <optional>
#include <string>

// Forward declarations are enough here, as the factories take these types only by reference to a
// shared_ptr.
class OVPlacemark;
class OVCampaign;

// Collection "user_engagement". Types: 0 tab bar pressed, 1 tile pressed,
// 2 / 3 / 4 annotation tapped (placemark, custom, user location),
// 5 notification tapped. The category depends on the type.
class OVDKeenUserEngagementEvent : public OVDKeenPayload {
public:
    // The factories use designated initializers, which C++ requires in declaration order: mapID
    // has to stay ahead of placemarkName. Whatever a factory doesn't name stays empty or null.
    struct Fields {
        std::optional<std::string> mapID;
        std::shared_ptr<OVDKeenCampaign> campaign;
        std::optional<std::string> tab, tile, placemarkID, placemarkName;
    };
    OVDKeenUserEngagementEvent(std::int64_t type, Fields fields) : OVDKeenPayload(type), fields_(std::move(fields)) {}

    static std::shared_ptr<OVDKeenUserEngagementEvent> tabPressed(std::optional<std::string> tab);
    static std::shared_ptr<OVDKeenUserEngagementEvent> tilePressed(std::optional<std::string> tile);
    static std::shared_ptr<OVDKeenUserEngagementEvent> placemarkTapped(const std::shared_ptr<OVPlacemark>& placemark,
                                                                       std::optional<std::string> mapID);
    static std::shared_ptr<OVDKeenUserEngagementEvent> customPlacemarkTappedWithName(std::optional<std::string> name,
                                                                                     std::optional<std::string> mapID);
    static std::shared_ptr<OVDKeenUserEngagementEvent> userLocationTappedWithMapID(std::optional<std::string> mapID);
    static std::shared_ptr<OVDKeenUserEngagementEvent> notificationTapped(const std::shared_ptr<OVCampaign>& campaign);

    std::optional<std::string> category() const override;
    std::optional<std::string> label() const override;
    std::optional<std::string> eventType() const override;
    std::string collection() const override { return "user_engagement"; }
    // "placemark", "custom" or "user_location" for types 2 to 4.
    std::optional<std::string> placemarkType() const;
    const Fields& fields() const { return fields_; }

private:
    void addFields(foundation::JSON& json) const override;

    Fields fields_;
};
