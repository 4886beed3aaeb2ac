/*
 * Builds the start of a route from one of five inputs. Four factories pass this type to shared
 * templates, so the checks and setup they do are not repeated here. The placemark form is kept in
 * this class, and its identifier is written into the query parameters when they are built.
 */
#include "Classes/Directions/OVDirectionsSource.h"

#include "Classes/Directions/OVDirectionsEnd.h"

#include <nlohmann/json.hpp>

std::shared_ptr<OVDirectionsSource> OVDirectionsSource::sourceWithCurrentLocation() {
    return withCurrentLocation<OVDirectionsSource>();
}

std::shared_ptr<OVDirectionsSource>
OVDirectionsSource::sourceWithMovingAnnotation(const OVMovingAnnotationPtr& annotation) {
    return withMovingAnnotation<OVDirectionsSource>(annotation);
}

std::shared_ptr<OVDirectionsSource>
OVDirectionsSource::sourceWithFriend(const OVMovingAnnotationPtr& friendAnnotation) {
    return withMovingAnnotation<OVDirectionsSource>(friendAnnotation, "Friend must not be nil.");
}

std::shared_ptr<OVDirectionsSource> OVDirectionsSource::sourceWithPlacemarkKey(const OVEditorKeyPtr& placemarkKey) {
    if (!placemarkKey) directionsend::raiseInvalidParameter("placemarkKey must not be nil.");
    auto source = std::make_shared<OVDirectionsSource>();
    source->placemarkKey_ = placemarkKey;
    return source;
}

std::shared_ptr<OVDirectionsSource> OVDirectionsSource::sourceWithMapKey(const OVEditorKeyPtr& mapKey,
                                                                         graphics::Point point) {
    return withMapKey<OVDirectionsSource>(mapKey, point, "mapKey must not be nil.");
}

void OVDirectionsSource::addPlacemarkParameters(foundation::JSON& parameters) const {
    // The factory's check is not enough here: setPlacemarkKey can have cleared the key since, so
    // it is tested again before it is dereferenced.
    if (!placemarkKey_) directionsend::raiseInvalidParameter("Missing source");
    parameters["from_placemark_id"] = placemarkKey_->identifier();
}
