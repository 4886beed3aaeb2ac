/*
 * Builds one query row from JSON and answers the search list's questions by passing them to the
 * row's placemark. resultWithJSON settles the map first, because the placemark is built with the
 * key made from it; a row without a map ends there. The accessors carry a fallback for a row that
 * has no placemark, which is the state of a default-constructed one.
 */
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/Core/Helpers/DictionaryOrvane.h"

#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>

#include <charconv>

using foundation::JSON;

namespace {} // namespace

OVPlacemarkResultPtr OVPlacemarkResult::resultWithJSON(const JSON& json,
                                                       const std::shared_ptr<const OVEditorKey>& appKey) {
    auto mapIdentifier = ov_identifierText(ovd_valueForKey(json, "map"));
    // Tried whenever "map" yields no identifier text, not just when that key is absent.
    if (!mapIdentifier) mapIdentifier = ov_identifierText(ovd_valueForKey(json, "map_id"));
    if (!mapIdentifier) return nullptr;

    auto result = std::make_shared<OVPlacemarkResult>();
    // The trip through float rounds the value: 0.1 is stored as about 0.100000001. A distance that
    // is present but not a number becomes 0.
    if (const JSON* distance = ovd_valueForKey(json, "distance"))
        result->distance_ = static_cast<double>(static_cast<float>(ov_asNumber(*distance).value_or(0)));
    if (const JSON* time = ovd_valueForKey(json, "time")) result->expectedTravelTime_ = ov_asNumber(*time).value_or(0);
    // A null appKey is passed on as an absent identifier instead of being dereferenced here.
    auto mapKey =
        OVEditorKey::keyForMap(mapIdentifier, appKey ? std::optional<std::string>(appKey->identifier()) : std::nullopt);
    result->placemark_ = OVPlacemark::placemarkWithJSON(json, mapKey);
    return result;
}

std::string OVPlacemarkResult::description() const {
    return foundation::stringWithFormat("OVPlacemarkResult: %@", placemark_);
}

bool OVPlacemarkResult::isEqual(const foundation::Object& other) const {
    const auto* result = dynamic_cast<const OVPlacemarkResult*>(&other);
    return result && placemark_ && result->placemark_ && placemark_->isEqual(*result->placemark_);
}

// Uses the placemark alone, as isEqual does. Changing the distance or time therefore leaves the
// hash as it was, while replacing the placemark of a row held in a hashed container can break its
// lookup.
std::size_t OVPlacemarkResult::hash() const { return placemark_ ? placemark_->hash() : 0; }

OVEditorKeyPtr OVPlacemarkResult::key() const { return placemark_ ? placemark_->key() : nullptr; }

std::string OVPlacemarkResult::searchTitleText() const { return placemark_ ? placemark_->searchTitleText() : ""; }

graphics::ImagePtr OVPlacemarkResult::searchIcon() const { return placemark_ ? placemark_->searchIcon() : nullptr; }

graphics::Color OVPlacemarkResult::searchIconFillColor() const {
    return placemark_ ? placemark_->searchIconFillColor() : graphics::Color::black();
}

graphics::Color OVPlacemarkResult::searchIconTintColor() const {
    return placemark_ ? placemark_->searchIconTintColor() : graphics::Color::white();
}

std::optional<std::string> OVPlacemarkResult::mapKeyIdentifier() const {
    return placemark_ ? placemark_->mapKeyIdentifier() : std::nullopt;
}

std::optional<std::string> OVPlacemarkResult::mapName() const {
    return placemark_ ? placemark_->mapName() : std::nullopt;
}

std::optional<std::string> OVPlacemarkResult::mapGroupName() const {
    return placemark_ ? placemark_->mapGroupName() : std::nullopt;
}

std::optional<std::string> OVPlacemarkResult::searchSubText() const {
    auto text = placemark_ ? placemark_->searchSubText() : std::nullopt;
    // The returned optional is engaged even without a text, so callers must test for an empty
    // string, not for absence.
    return text.value_or("");
}

std::optional<std::string> OVPlacemarkResult::searchUniqueIdentifier() const {
    auto identifier = placemark_ ? placemark_->searchUniqueIdentifier() : std::nullopt;
    return identifier.value_or("");
}

std::optional<graphics::Point> OVPlacemarkResult::mapPoint() const {
    return placemark_ ? placemark_->mapPoint() : std::nullopt;
}

std::optional<double> OVPlacemarkResult::distanceToUser() const {
    // 0 is also the value of a missing or unreadable distance, so a measured distance of exactly 0
    // is reported as none too.
    if (distance_ == 0) return std::nullopt;
    return distance_;
}
