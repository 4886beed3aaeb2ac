#include "Classes/Directions/OVDirectionsSource.h"

#include "Classes/Directions/OVDirectionsEnd.h"

#include <nlohmann/json.hpp>

std::shared_ptr<OVDirectionsSource> OVDirectionsSource::sourceWithCurrentLocation() {
    auto source = std::make_shared<OVDirectionsSource>();
    source->isCurrentLocation_ = true;
    return source;
}

std::shared_ptr<OVDirectionsSource>
OVDirectionsSource::sourceWithMovingAnnotation(const OVMovingAnnotationPtr& annotation) {
    if (!annotation) directionsend::raiseInvalidParameter("Annotation must not be nil.");
    auto source = std::make_shared<OVDirectionsSource>();
    source->movingAnnotation_ = annotation;
    return source;
}

std::shared_ptr<OVDirectionsSource> OVDirectionsSource::sourceWithPlacemarkKey(const OVEditorKeyPtr& placemarkKey) {
    if (!placemarkKey) directionsend::raiseInvalidParameter("placemarkKey must not be nil.");
    auto source = std::make_shared<OVDirectionsSource>();
    source->placemarkKey_ = placemarkKey;
    return source;
}

std::shared_ptr<OVDirectionsSource> OVDirectionsSource::sourceWithMapKey(const OVEditorKeyPtr& mapKey,
                                                                         graphics::Point point) {
    if (!mapKey) directionsend::raiseInvalidParameter("mapKey must not be nil.");
    auto source = std::make_shared<OVDirectionsSource>();
    source->mapKey_ = mapKey;
    source->point_ = point;
    return source;
}

foundation::JSON OVDirectionsSource::parametersWithUserLocation(const OVLocationPtr& userLocation,
                                                                OVEditorKeyPtr* sentMapKey, graphics::Point* sentPoint,
                                                                foundation::ErrorPtr* error) const {
    foundation::JSON parameters = foundation::JSON::object();
    OVEditorKeyPtr key;
    graphics::Point point{};
    foundation::ErrorPtr failure;
    if (!directionsend::resolveMapPoint(movingAnnotation_, mapKey_, point_, isCurrentLocation_, userLocation, key,
                                        point, failure)) {
        if (!placemarkKey_) directionsend::raiseInvalidParameter("Missing source");
        parameters["from_placemark_id"] = placemarkKey_->identifier();
    }
    directionsend::addMapParameters(parameters, "from", key, point);
    if (sentMapKey) *sentMapKey = key;
    if (sentPoint) *sentPoint = point;
    if (error) *error = failure;
    return parameters;
}
