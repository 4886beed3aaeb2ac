/*
 * Builds engagement events through factories that pair a type number with the details that type
 * needs, then turns both into payload text. The type indexes parallel tables for category, label
 * and event type, so position n in each table must describe the same type. The details are written
 * by presence, not by type: addFields tests which ones were set.
 */
#include "Classes/Analytics/Collector/Events/OVDKeenUserEngagementEvent.h"

#include "Classes/Core/Model/OVPlacemark.h"

#include <nlohmann/json.hpp>

using Event = OVDKeenUserEngagementEvent;

std::shared_ptr<Event> Event::tabPressed(std::optional<std::string> tab) {
    return std::make_shared<Event>(0, Fields{.tab = std::move(tab)});
}

std::shared_ptr<Event> Event::tilePressed(std::optional<std::string> tile) {
    return std::make_shared<Event>(1, Fields{.tile = std::move(tile)});
}

// A null placemark still gives an event of type 2, but with neither id nor name, so addFields then
// writes no annotation. A placemark without a key contributes only its name.
std::shared_ptr<Event> Event::placemarkTapped(const std::shared_ptr<OVPlacemark>& placemark,
                                              std::optional<std::string> mapID) {
    Fields fields{.mapID = std::move(mapID)};
    if (placemark) {
        if (placemark->key()) fields.placemarkID = placemark->key()->identifier();
        fields.placemarkName = placemark->name();
    }
    return std::make_shared<Event>(2, std::move(fields));
}

std::shared_ptr<Event> Event::customPlacemarkTappedWithName(std::optional<std::string> name,
                                                            std::optional<std::string> mapID) {
    return std::make_shared<Event>(3, Fields{.mapID = std::move(mapID), .placemarkName = std::move(name)});
}

std::shared_ptr<Event> Event::userLocationTappedWithMapID(std::optional<std::string> mapID) {
    // The fixed name stands in for a placemark's own: addFields needs a name or an id before it
    // writes the annotation and its type.
    return std::make_shared<Event>(4, Fields{.mapID = std::move(mapID), .placemarkName = "user_location"});
}

std::shared_ptr<Event> Event::notificationTapped(const std::shared_ptr<OVCampaign>& campaign) {
    return std::make_shared<Event>(5, Fields{.campaign = OVDKeenCampaign::campaignFrom(campaign)});
}

std::optional<std::string> Event::category() const {
    static const char* const categories[] = {"App Engagement", "App Engagement", "Maps",
                                             "Maps",           "Maps",           "App Engagement"};
    return entry(categories, type());
}

std::optional<std::string> Event::label() const {
    static const char* const labels[] = {"Tab Bar Pressed",   "Tile Pressed",      "Annotation Tapped",
                                         "Annotation Tapped", "Annotation Tapped", "Notification Tapped"};
    return entry(labels, type());
}

std::optional<std::string> Event::eventType() const {
    static const char* const types[] = {"tabbar_pressed",    "tile_pressed",      "annotation_tapped",
                                        "annotation_tapped", "annotation_tapped", "notification_tapped"};
    return entry(types, type());
}

// Types 2 to 4 map to indexes 0 to 2: type 3 gives 3 - 2 = 1, "custom".
std::optional<std::string> Event::placemarkType() const {
    static const char* const kinds[] = {"placemark", "custom", "user_location"};
    return entry(kinds, type() - 2);
}

void Event::addFields(foundation::JSON& json) const {
    if (fields_.tab) json["tab"] = *fields_.tab;
    if (fields_.tile) json["tile"] = *fields_.tile;
    // The nested braces make an object, not an array: a map id "m1" becomes {"id": "m1"}.
    if (fields_.mapID) json["map"] = {{"id", *fields_.mapID}};
    if (fields_.placemarkName || fields_.placemarkID) {
        auto annotation = foundation::JSON::object();
        if (fields_.placemarkID) annotation["id"] = *fields_.placemarkID;
        if (fields_.placemarkName) annotation["name"] = *fields_.placemarkName;
        json["annotation"] = annotation;
        if (auto kind = placemarkType()) json["annotation_type"] = *kind;
    }
    if (fields_.campaign) json["campaign"] = fields_.campaign->toJSON();
}
