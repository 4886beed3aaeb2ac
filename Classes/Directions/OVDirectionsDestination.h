#pragma once

#include "Classes/Directions/OVDirectionsEnd.h"

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMovingAnnotation.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Graphics/Point.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where a route ends: the user's current location, a moving object (a
// friend, an asset tag: read when the query is built), one of several
// placemarks, a placemark of a type, or a point on a map. A factory sets
// one form; when several are set the query takes the first of: moving
// object, map point, current location, placemarks, placemark type.
class OVDirectionsDestination : public OVDirectionsEnd {
public:
    static std::shared_ptr<OVDirectionsDestination> destinationWithCurrentLocation();
    // Each throws "Invalid Parameter" for a missing or empty argument.
    static std::shared_ptr<OVDirectionsDestination>
    destinationWithMovingAnnotation(const OVMovingAnnotationPtr& annotation);
    // To a friend (an OVFriend) or an asset tag (an OVTag): where it is when
    // the query is built, and again at every reroute.
    static std::shared_ptr<OVDirectionsDestination>
    destinationWithFriend(const OVMovingAnnotationPtr& friendAnnotation);
    static std::shared_ptr<OVDirectionsDestination> destinationWithTag(const OVMovingAnnotationPtr& tag);
    static std::shared_ptr<OVDirectionsDestination> destinationWithPlacemarkKey(const OVEditorKeyPtr& placemarkKey);
    static std::shared_ptr<OVDirectionsDestination>
    destinationWithPlacemarkKeys(const std::optional<std::vector<OVEditorKeyPtr>>& placemarkKeys);
    static std::shared_ptr<OVDirectionsDestination> destinationWithMapKey(const OVEditorKeyPtr& mapKey,
                                                                          graphics::Point point);
    static std::shared_ptr<OVDirectionsDestination>
    destinationWithPlacemarkType(const std::optional<std::string>& placemarkType);

    // nullopt: not set; an empty list counts as set.
    const std::optional<std::vector<OVEditorKeyPtr>>& placemarkKeys() const { return placemarkKeys_; }
    void setPlacemarkKeys(std::optional<std::vector<OVEditorKeyPtr>> keys) { placemarkKeys_ = std::move(keys); }
    const std::optional<std::string>& placemarkType() const { return placemarkType_; }
    void setPlacemarkType(std::optional<std::string> type) { placemarkType_ = std::move(type); }

private:
    const char* parameterPrefix() const override { return "to"; }
    // "to_placemark_ids" or "to_placemark_type"; "Missing destination"
    // without either.
    void addPlacemarkParameters(foundation::JSON& parameters) const override;

    std::optional<std::vector<OVEditorKeyPtr>> placemarkKeys_;
    std::optional<std::string> placemarkType_;
};

using OVDirectionsDestinationPtr = std::shared_ptr<OVDirectionsDestination>;
