/*
 * Builds location values from an engine fix or from their JSON form, and writes them back to JSON.
 * Both factories start from a default-constructed location, stamped now and expiring ten seconds
 * later, and overwrite the fields their source supplies. Neither touches the expiration, so a
 * location's life runs from its creation here, not from a time its source names. The engine path
 * scales metres to map units; the JSON path takes its coordinates as map units already.
 */
#include "Classes/Location/OVLocation.h"

#include "Classes/Core/Helpers/DateOrvaneHelpers.h"

#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocation.h"
#include "EmbeddedLibs/DuzadoveZev/LKMap.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/MainThread.h"

#include <nlohmann/json.hpp>
#include <utarray.h>

#include <cmath>
#include <limits>

namespace {

// Absent, wrongly typed and empty values all give nullopt. JSON() writes a missing part as "", so
// an empty text has to read back as missing.
std::optional<std::string> nonEmptyString(const foundation::JSON& json, const char* key) {
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    std::string text = it->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

// Rounds through float: 0.1 reads as about 0.10000000149, and 1e39, above the float limit of about
// 3.4e38, reads as 0.
double singlePrecisionNumber(const foundation::JSON& json, const char* key) {
    if (!json.is_object()) return 0;
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number()) return 0;
    // A value beyond single precision would be an infinite position.
    const double value = it->get<double>();
    if (std::fabs(value) > std::numeric_limits<float>::max()) return 0;
    return static_cast<double>(static_cast<float>(value));
}

} // namespace

OVLocation::OVLocation() : timestamp_(foundation::Date::now()) {
    foundation::assertMainThread();
    expiration_ = timestamp_->dateByAddingTimeInterval(DefaultLifetime);
}

// Does not assert the main thread, unlike the default constructor, because the caller of
// OVGetLocation may copy its answer on another thread.
OVLocation::OVLocation(const OVLocation& other)
    : foundation::Object(), mapKey_(other.mapKey_), point_(other.point_), accuracy_(other.accuracy_),
      headingBias_(other.headingBias_), timestamp_(other.timestamp_), providerType_(other.providerType_),
      provider_(other.provider_), expiration_(other.expiration_) {}

OVLocation::~OVLocation() = default;

OVLocationPtr OVLocation::locationWithLKLocation(const LKLocation& result,
                                                 const std::shared_ptr<const OVEditorKey>& appKey,
                                                 const LKContext* context, bool debug) {
    foundation::assertMainThread();
    auto location = std::make_shared<OVLocation>();
    if (result.status != LKLocationStatusFix) return nullptr;
    double unitsPerMeter = DefaultUnitsPerMeter;
    OVEditorKeyPtr mapKey;
    if (context && context->maps) {
        // utarray_front gives null for an empty array and utarray_next gives null after the last
        // element, which ends the loop. A match does not stop the walk, so if two maps had the
        // same integer key the later one would decide.
        for (auto* map = static_cast<LKMap*>(utarray_front(context->maps)); map;
             map = static_cast<LKMap*>(utarray_next(context->maps, map))) {
            if (map->integerKey != result.map) continue;
            mapKey = OVEditorKey::create(map->key ? std::optional<std::string>(map->key) : std::nullopt, appKey);
            unitsPerMeter = map->unitsPerMeter;
        }
    }
    location->mapKey_ = mapKey;
    // With 16 units per metre, a fix at x 2.5 with accuracy 3 becomes x 40 with accuracy 48.
    location->point_ = {result.point.x * unitsPerMeter, result.point.y * unitsPerMeter};
    location->accuracy_ = result.accuracy * unitsPerMeter;
    location->timestamp_ = foundation::Date::now();
    location->providerType_ = OVLocationProviderTypeBeacon;
    location->headingBias_ = result.headingBias;
    if (debug && context) location->setContext(OVCopyLKContext(*context));
    return location;
}

OVLocationPtr OVLocation::locationWithJSON(const foundation::JSON& json) {
    foundation::assertMainThread();
    auto location = std::make_shared<OVLocation>();
    // The constructor set this to now; left in place, a text without a timestamp would pass for a
    // fresh fix.
    location->timestamp_.reset();
    if (const auto text = nonEmptyString(json, "timestamp")) {
        location->timestamp_ = ov_serverTimestampDateFormatter().dateFromString(*text);
    }
    if (const auto mapID = nonEmptyString(json, "map_id")) {
        const auto appID = nonEmptyString(json, "app_id");
        location->mapKey_ = OVEditorKey::create(mapID, appID ? OVEditorKey::keyWithIdentifier(appID) : nullptr);
    }
    location->point_ = {singlePrecisionNumber(json, "x"), singlePrecisionNumber(json, "y")};
    if (json.is_object()) {
        if (const auto it = json.find("debug"); it != json.end() && !it->is_null()) {
            // An object such as {"a":1} is kept as its text, which JSON() then writes as a string,
            // so a second round trip changes nothing more.
            location->debugValue_ = it->is_string() ? it->get<std::string>() : it->dump();
        }
    }
    return location;
}

// Accuracy, heading bias, provider type and expiration are not written, so a location read back
// has the defaults for them.
foundation::JSON OVLocation::JSON() const {
    std::string appID;
    if (mapKey_ && mapKey_->parent()) appID = mapKey_->parent()->identifier();
    return {
        {"timestamp", timestamp_ ? ov_serverTimestampDateFormatter().stringFromDate(*timestamp_) : std::string()},
        {"map_id", mapKey_ ? mapKey_->identifier() : std::string()},
        {"app_id", appID},
        {"x", point_.x},
        {"y", point_.y},
        {"debug", debugValue_.value_or(std::string())},
    };
}

std::string OVLocation::description() const {
    return foundation::stringWithFormat("<OVLocation: map=%@, point=%@, accuracy=%@>", mapKey_, point_, accuracy_);
}

bool OVLocation::isExpired() const { return expiration_.timeIntervalSinceNow() <= 0; }
