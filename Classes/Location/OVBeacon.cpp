/*
 * Builds beacon objects from the editor service's JSON and fetches them singly or as a list. Both
 * fetches end in beaconWithJSON, which fills absent fields with defaults instead of rejecting the
 * object. The application key travels with the request: it is taken from the requested key before
 * sending, held by the reply block, and becomes the parent of the beacon, map and campaign keys.
 */
#include "Classes/Location/OVBeacon.h"

#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVFetchModelForKey.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>

using foundation::JSON;

namespace {

// One key under `appKey` per identifier of the array at `name`, in order.
std::vector<OVEditorKeyPtr> campaignKeys(const JSON& json, const char* name,
                                         const std::shared_ptr<const OVEditorKey>& appKey) {
    // Elements for which no key can be created are dropped, so the result can be shorter than the
    // array and its indexes need not match those in the JSON.
    std::vector<OVEditorKeyPtr> keys;
    const JSON* array = ovd_arrayForKey(json, name);
    if (!array || !appKey) return keys;
    for (const JSON& element : *array)
        if (auto key = OVEditorKey::create(ov_identifierText(&element), appKey)) keys.push_back(std::move(key));
    return keys;
}

// "map" is read only when "map_id" yields no identifier text.
std::optional<std::string> mapIdentifier(const JSON& json) {
    auto identifier = ov_identifierText(ovd_valueForKey(json, "map_id"));
    return identifier ? identifier : ov_identifierText(ovd_valueForKey(json, "map"));
}

} // namespace

OVBeacon::OVBeacon() = default;

// Keeps a copy() instead of the caller's object; null clears the key.
void OVBeacon::setKey(const std::shared_ptr<const OVEditorKey>& key) { key_ = key ? key->copy() : nullptr; }

void OVBeacon::setMapKey(const std::shared_ptr<const OVEditorKey>& key) { mapKey_ = key ? key->copy() : nullptr; }

// Copies the location, so the beacon does not share the caller's object; null clears the position.
void OVBeacon::setCoordinates(const location::LocationPtr& coordinates) {
    coordinates_ = coordinates ? std::make_shared<location::Location>(*coordinates) : nullptr;
}

OVBeaconPtr OVBeacon::beaconWithJSON(const JSON& json, const std::shared_ptr<const OVEditorKey>& appKey) {
    auto beacon = std::make_shared<OVBeacon>();
    if (appKey) {
        beacon->key_ = OVEditorKey::create(ov_identifierText(ovd_valueForKey(json, "mac")), appKey);
        beacon->mapKey_ = OVEditorKey::create(mapIdentifier(json), appKey);
    }
    // A missing coordinate becomes 0, so a beacon without a position looks the same as one placed
    // at the map's origin.
    beacon->point_ = {ovd_floatForKey(json, "x").value_or(0), ovd_floatForKey(json, "y").value_or(0)};
    beacon->major_ = OVMajorMinorPart(ovd_numberForKey(json, "major").value_or(0));
    beacon->minor_ = OVMajorMinorPart(ovd_numberForKey(json, "minor").value_or(0));
    // Packed from the two stored parts, not from the raw JSON numbers, and set even when both were
    // missing and read as 0. The setters for major and minor do not repack it, so code that
    // changes either must also call setMajorMinorNumber.
    beacon->majorMinorNumber_ = OVPackMajorMinor(beacon->major_, beacon->minor_);
    beacon->enterCampaignKeys_ = campaignKeys(json, "enter_campaigns", appKey);
    beacon->exitCampaignKeys_ = campaignKeys(json, "exit_campaigns", appKey);
    const JSON* latitude = ovd_valueForKey(json, "latitude");
    const JSON* longitude = ovd_valueForKey(json, "longitude");
    // Both values must be JSON numbers; one alone, or a number written as a string, leaves the
    // position unset. The location is stamped with the time of parsing, as no time is read from
    // the reply.
    if (latitude && longitude && latitude->is_number() && longitude->is_number()) {
        beacon->coordinates_ = std::make_shared<location::Location>(
            location::Coordinate2D{latitude->get<double>(), longitude->get<double>()}, 0, std::nullopt,
            foundation::Clock::current()->now());
    }
    return beacon;
}

OVSessionOperationPtr OVBeacon::getBeaconsForKeys(const std::vector<OVEditorKeyPtr>& keys, Success success,
                                                  Failure failure) {
    // A request without keys would name no application to key its beacons by.
    if (keys.empty()) {
        // Delivered asynchronously, so the block runs after this function has returned, as it
        // would for a real request.
        if (success) foundation::DispatchQueue::main()->async([success] { success(std::vector<OVBeaconPtr>{}); });
        return nullptr;
    }
    // `failure` is passed on without being moved, because the reply block below still needs it.
    auto manager =
        OVEditorRequestManager::managerForFetch("+[OVBeacon getBeaconsForKeys:success:failure:]", true, failure);
    if (!manager) return nullptr;
    std::string macs;
    // Separators go by position, so a null key leaves an empty entry: A, null, B gives "A,,B".
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) macs += ",";
        if (keys[i]) macs += keys[i]->identifier();
    }
    const JSON parameters = {{"macs", macs}};
    // Every beacon in the reply is keyed under this one parent, so all the requested keys should
    // belong to the same application.
    std::shared_ptr<const OVEditorKey> appKey = keys.front() ? keys.front()->parent() : nullptr;
    return manager->sendRequest(
        manager->GET("api/beacons", &parameters),
        [appKey, success = std::move(success), failure = std::move(failure)](
            const OVResponseObject& object, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
            if (error) {
                if (failure) failure(error);
                return;
            }
            if (!success) return;
            const JSON* json = object.json();
            const JSON* results = json ? ovd_arrayForKey(*json, "results") : nullptr;
            // nullopt tells a reply without a "results" array apart from one whose array is empty,
            // which gives an empty list.
            if (!results) {
                success(std::nullopt);
                return;
            }
            std::vector<OVBeaconPtr> beacons;
            // Elements that are not objects are skipped, so the list can be shorter than the
            // array.
            for (const JSON& element : *results)
                if (element.is_object()) beacons.push_back(beaconWithJSON(element, appKey));
            success(beacons);
        });
}

OVSessionOperationPtr OVBeacon::getBeaconForKey(const std::shared_ptr<const OVEditorKey>& key, SingleSuccess success,
                                                Failure failure) {
    return OVFetchModelForKey(
        "+[OVBeacon getBeaconForKey:success:failure:]", key, "beacons",
        [success = std::move(success)](const JSON* json, const std::shared_ptr<const OVEditorKey>& appKey) {
            // A reply without JSON still counts as a success: it is read as an empty object,
            // giving a beacon whose point, major and minor are 0.
            if (success) success(beaconWithJSON(json ? *json : JSON::object(), appKey));
        },
        std::move(failure));
}

std::string OVBeacon::description() const {
    return foundation::stringWithFormat("<OVBeacon %@ %@>", key_ ? key_->path() : std::string("(no key)"),
                                        OVMajorMinorString(majorMinorNumber_));
}
