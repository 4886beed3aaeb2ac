/*
 * Builds the end point of a route and writes its part of the directions query. The factories that
 * take an argument check it before they create anything, then set one form. The forms both ends
 * share are stored and made by OVDirectionsEnd, while the placemark forms are kept here. When the
 * query is built, parametersWithUserLocation tries the shared forms first and calls
 * addPlacemarkParameters if none of them is set.
 */
#include "Classes/Directions/OVDirectionsDestination.h"

#include "Classes/Directions/OVDirectionsEnd.h"
#include <algorithm>
#include <nlohmann/json.hpp>

std::shared_ptr<OVDirectionsDestination> OVDirectionsDestination::destinationWithCurrentLocation() {
    return withCurrentLocation<OVDirectionsDestination>();
}

std::shared_ptr<OVDirectionsDestination>
OVDirectionsDestination::destinationWithMovingAnnotation(const OVMovingAnnotationPtr& annotation) {
    return withMovingAnnotation<OVDirectionsDestination>(annotation);
}

// Stored like every other moving annotation; only the reason in the exception differs.
std::shared_ptr<OVDirectionsDestination>
OVDirectionsDestination::destinationWithFriend(const OVMovingAnnotationPtr& friendAnnotation) {
    return withMovingAnnotation<OVDirectionsDestination>(friendAnnotation, "Friend must not be nil.");
}

std::shared_ptr<OVDirectionsDestination> OVDirectionsDestination::destinationWithTag(const OVMovingAnnotationPtr& tag) {
    return withMovingAnnotation<OVDirectionsDestination>(tag, "Tag must not be nil.");
}

std::shared_ptr<OVDirectionsDestination>
OVDirectionsDestination::destinationWithPlacemarkKey(const OVEditorKeyPtr& placemarkKey) {
    if (!placemarkKey) directionsend::raiseInvalidParameter("placemarkKey must not be nil.");
    auto destination = std::make_shared<OVDirectionsDestination>();
    // One key becomes a list of one, so the query has a single path for one or many placemarks.
    destination->placemarkKeys_ = std::vector<OVEditorKeyPtr>{placemarkKey};
    return destination;
}

std::shared_ptr<OVDirectionsDestination>
OVDirectionsDestination::destinationWithPlacemarkKeys(const std::optional<std::vector<OVEditorKeyPtr>>& placemarkKeys) {
    // A list holding a missing key could not be sent either.
    const bool usable = placemarkKeys && !placemarkKeys->empty() &&
                        std::all_of(placemarkKeys->begin(), placemarkKeys->end(), [](const auto& key) { return key; });
    // The check for an empty list is needed on its own, because all_of answers true for an empty
    // range.
    if (!usable) directionsend::raiseInvalidParameter("placemarkKeys parameter must not be nil or empty.");
    auto destination = std::make_shared<OVDirectionsDestination>();
    destination->placemarkKeys_ = placemarkKeys;
    return destination;
}

std::shared_ptr<OVDirectionsDestination> OVDirectionsDestination::destinationWithMapKey(const OVEditorKeyPtr& mapKey,
                                                                                        graphics::Point point) {
    return withMapKey<OVDirectionsDestination>(mapKey, point, "mapKey parameter must not be null.");
}

std::shared_ptr<OVDirectionsDestination>
OVDirectionsDestination::destinationWithPlacemarkType(const std::optional<std::string>& placemarkType) {
    if (!placemarkType || placemarkType->empty())
        directionsend::raiseInvalidParameter("placemarkType parameter must not be null or empty.");
    auto destination = std::make_shared<OVDirectionsDestination>();
    destination->placemarkType_ = placemarkType;
    return destination;
}

void OVDirectionsDestination::addPlacemarkParameters(foundation::JSON& parameters) const {
    if (placemarkKeys_) {
        std::string identifiers;
        bool first = true;
        for (const auto& placemarkKey : *placemarkKeys_) {
            // setPlacemarkKeys does no checking, so a list may hold null keys. They are skipped,
            // and `first` changes only after an identifier is written: null, A, B gives "A,B" with
            // no leading comma.
            if (!placemarkKey) continue;
            if (!first) identifiers += ",";
            identifiers += placemarkKey->identifier();
            first = false;
        }
        parameters["to_placemark_ids"] = identifiers;
    } else if (placemarkType_) {
        parameters["to_placemark_type"] = *placemarkType_;
    } else {
        // Reached when an end was created without a factory or its forms were cleared through the
        // setters.
        directionsend::raiseInvalidParameter("Missing destination");
    }
}
