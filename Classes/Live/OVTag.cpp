/*
 * Turns asset JSON into a tag and answers for it as a map annotation and as a search hit. A
 * constructor given an object calls readJSON, which works on a copy without null values, fills the
 * plain fields and hands the same copy to readLocation for the position. A missing or unusable
 * field leaves its member at the default from the plain constructor, so parsing reports no
 * failure. The MAC carries the tag's identity: equality, hash, search key and the fallback title
 * all derive from it.
 */
#include "Classes/Live/OVTag.h"

#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVJSONMiddleware.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <limits>

namespace {

// The value under `key` at the top level, else under "editor_data"; none
// when both lack it.
const foundation::JSON* lookUp(const foundation::JSON& json, const foundation::JSON* editorData, const char* key) {
    // Presence decides, not type: with "name": 5 at the top level and "name": "A" under
    // "editor_data", the number is found here and textOf then yields no name.
    if (auto it = json.find(key); it != json.end()) return &*it;
    if (editorData) {
        if (auto it = editorData->find(key); it != editorData->end()) return &*it;
    }
    return nullptr;
}

// The value under `key` of an object; none when it is missing or null, as
// readJSON drops null values before it reads.
const foundation::JSON* presentValue(const foundation::JSON& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && !it->is_null() ? &*it : nullptr;
}

// Takes the null that lookUp returns for a missing key, so the two can be chained without a check
// between them.
std::optional<std::string> textOf(const foundation::JSON* value) { return value ? ov_asString(*value) : std::nullopt; }

const foundation::JSON* objectUnder(const foundation::JSON* parent, const char* key) {
    // A null parent is accepted so that calls can be nested: a missing outer object makes the
    // whole chain null.
    if (!parent || !parent->is_object()) return nullptr;
    auto it = parent->find(key);
    return it != parent->end() && it->is_object() ? &*it : nullptr;
}

// The truth of a value as the service's clients read it: booleans, numbers
// other than 0, and text whose first significant character (after blanks, a
// sign and zeros) is Y, T or a digit 1 to 9. None for arrays and objects.
std::optional<bool> truthOf(const foundation::JSON& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    // Example: " -007" loses the blank, the sign and both zeros and stops at 7, so it is true;
    // "0.5" stops at the point and is false. The cast below matters because isspace is undefined
    // for negative char values.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    // Nothing significant is left: the text was empty, blank, a lone sign or only zeros.
    if (i == text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// A coordinate in single precision, as the service computes them; none for
// anything else, and for numbers a float cannot hold.
std::optional<double> coordinateOf(const foundation::JSON& location, const char* key) {
    auto it = location.find(key);
    if (it == location.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    // This has to come before the cast, since converting a double outside float's range is
    // undefined behaviour.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
    // The round trip drops what a float cannot hold: 16777217 becomes 16777216.
    return static_cast<double>(static_cast<float>(value));
}

} // namespace

OVTag::OVTag() : point_(graphics::Point{0, 0}) {}

// Delegating first sets the defaults, which are all that remains when the JSON is not an object.
OVTag::OVTag(const foundation::JSON& json) : OVTag() {
    if (json.is_object()) readJSON(json);
}

OVTag::~OVTag() = default;

OVTagPtr OVTag::tagWithJSON(const foundation::JSON& json) { return std::make_shared<OVTag>(json); }

// Follows the lookup order of readJSON without copying the document. A null "mac" falls through to
// "editor_data", but an empty one at the top level does not and gives false.
bool OVTag::isTagJSON(const foundation::JSON& json) {
    if (!json.is_object()) return false;
    const foundation::JSON* mac = presentValue(json, "mac");
    if (!mac) {
        const foundation::JSON* editorData = presentValue(json, "editor_data");
        if (editorData && editorData->is_object()) mac = presentValue(*editorData, "mac");
    }
    return mac && ov_asFullString(*mac);
}

void OVTag::readJSON(const foundation::JSON& given) {
    // The pointers from lookUp and objectUnder point into this copy, so it must outlive them; the
    // members receive values of their own.
    const foundation::JSON json = OVJSONObjectByRemovingKeysWithNullValues(given, OVJSONReadingMutableContainers);
    const foundation::JSON* editorData = objectUnder(&json, "editor_data");

    mac_ = textOf(lookUp(json, editorData, "mac"));
    name_ = textOf(lookUp(json, editorData, "name"));
    externalID_ = textOf(lookUp(json, editorData, "external_id"));

    // Read without lookUp because here an unusable top-level value also falls back: "" at the top
    // and a URL text under "editor_data" gives the latter.
    std::optional<std::string> image;
    if (auto it = json.find("image_url"); it != json.end()) image = ov_asFullString(*it);
    if (!image && editorData) {
        if (auto it = editorData->find("image_url"); it != editorData->end()) image = ov_asFullString(*it);
    }
    if (image) imageURL_ = net::URL::fromString(*image);

    // Without the key the tag stays available. An array or object has no truth value and counts as
    // not in use, so it also leaves the tag available.
    if (const auto* inUse = lookUp(json, editorData, "in_use")) available_ = !truthOf(*inUse).value_or(false);

    if (const auto* tags = lookUp(json, editorData, "tags"); tags && tags->is_array()) {
        // Created before the loop so that an empty "tags" array gives an empty list, distinct from
        // none.
        labels_.emplace();
        for (const auto& element : *tags) {
            std::optional<std::string> label;
            if (element.is_object()) {
                if (auto it = element.find("name"); it != element.end()) label = ov_asString(*it);
            }
            // Pushed even when none, to keep positions: [{"name": "A"}, 3] gives "A" and then
            // none.
            labels_->push_back(std::move(label));
        }
    }
    readLocation(json);
}

void OVTag::readLocation(const foundation::JSON& json) {
    const foundation::JSON* calculated = objectUnder(objectUnder(&json, "calculations"), "default");
    const foundation::JSON* where = objectUnder(calculated, "location");
    if (!where) return;
    const auto x = coordinateOf(*where, "x");
    const auto y = coordinateOf(*where, "y");
    // The contains test is required: operator[] on a const JSON object must not be given a missing
    // key.
    const auto mapID = where->contains("map_id") ? ov_asFullString((*where)["map_id"]) : std::nullopt;
    const auto locationID = where->contains("location_id") ? ov_asFullString((*where)["location_id"]) : std::nullopt;
    // All four or nothing: a partial location leaves location_ null and the point at (0, 0).
    if (!x || !y || !mapID || !locationID) return;

    auto location = std::make_shared<OVLocation>();
    location->setPoint({*x, *y});
    location->setMapKey(OVEditorKey::keyForMap(mapID, locationID));
    double seconds = 0;
    if (auto it = calculated->find("timestamp"); it != calculated->end() && it->is_number()) {
        seconds = it->get<double>();
    }
    location->setTimestamp(foundation::Date(seconds));
    location_ = location;
    // Point and location start out in agreement here; afterwards setPoint and setLocation each
    // change only their own member.
    point_.set(location->point());
}

OVEditorKeyPtr OVTag::mapKey() const { return location_ ? location_->mapKey() : nullptr; }

foundation::Observation OVTag::observePoint(PointObserver observer) { return point_.observe(std::move(observer)); }

std::optional<std::optional<std::string>> OVTag::title() const {
    std::optional<std::string> text = name_;
    // Example: with no name, the MAC "abcdef" gives "cdef". The size test keeps the subtraction
    // from wrapping below zero.
    if ((!name_ || name_->empty()) && mac_ && mac_->size() >= 4) text = mac_->substr(mac_->size() - 4);
    // The outer optional is always engaged; a missing title is the none inside it, and
    // searchTitleText unwraps both layers.
    return std::optional<std::optional<std::string>>(std::in_place, text);
}

// Two distinct tags that both lack a MAC are unequal.
bool OVTag::isEqual(const foundation::Object& other) const {
    if (&other == this) return true;
    const auto* tag = dynamic_cast<const OVTag*>(&other);
    return tag && mac_ && tag->mac_ && *mac_ == *tag->mac_;
}

// Agrees with isEqual, as hashed containers need. Since it follows mac_, calling setMac on a tag
// held in such a container would leave it under its old hash.
std::size_t OVTag::hash() const { return mac_ ? std::hash<std::string>{}(*mac_) : 0; }

std::string OVTag::description() const {
    return foundation::stringWithFormat("<OVTag: %p> mac:%@ name:%@", static_cast<const void*>(this), mac_, name_);
}

OVEditorKeyPtr OVTag::key() const {
    // Callers must expect null here; a tag built from JSON that passed isTagJSON has a MAC until
    // setMac changes it.
    if (!mac_) {
        OVLogError("there's a tag without a mac! 🏷❓");
        return nullptr;
    }
    return OVEditorKey::keyWithIdentifier(mac_);
}

std::string OVTag::searchTitleText() const { return title().value_or(std::nullopt).value_or(""); }

graphics::ImagePtr OVTag::searchIcon() const { return OVResources::imageNamed("SearchTagIcon"); }

graphics::Color OVTag::searchIconFillColor() const { return graphics::Color::white(); }

graphics::Color OVTag::searchIconTintColor() const { return graphics::Color::black(); }

std::optional<std::string> OVTag::mapKeyIdentifier() const {
    const auto key = mapKey();
    return key ? std::optional<std::string>(key->identifier()) : std::nullopt;
}
