#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMovingAnnotation.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Point.h"

#include <memory>

// Where a route starts: the user's current location, a moving object (read
// when the query is built), a placemark, or a point on a map. A factory sets
// one form; when several are set the query takes the first of: moving
// object, map point, current location, placemark.
class OVDirectionsSource : public foundation::Object {
public:
    static std::shared_ptr<OVDirectionsSource> sourceWithCurrentLocation();
    // Each throws "Invalid Parameter" for a missing argument.
    static std::shared_ptr<OVDirectionsSource> sourceWithMovingAnnotation(const OVMovingAnnotationPtr& annotation);
    static std::shared_ptr<OVDirectionsSource> sourceWithPlacemarkKey(const OVEditorKeyPtr& placemarkKey);
    static std::shared_ptr<OVDirectionsSource> sourceWithMapKey(const OVEditorKeyPtr& mapKey, graphics::Point point);

    bool isCurrentLocation() const { return isCurrentLocation_; }
    void setIsCurrentLocation(bool value) { isCurrentLocation_ = value; }
    const OVMovingAnnotationPtr& movingAnnotation() const { return movingAnnotation_; }
    void setMovingAnnotation(OVMovingAnnotationPtr annotation) { movingAnnotation_ = std::move(annotation); }
    const OVEditorKeyPtr& placemarkKey() const { return placemarkKey_; }
    void setPlacemarkKey(OVEditorKeyPtr key) { placemarkKey_ = std::move(key); }
    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    void setMapKey(OVEditorKeyPtr key) { mapKey_ = std::move(key); }
    graphics::Point point() const { return point_; }
    void setPoint(graphics::Point point) { point_ = point; }

    // The query parameters of this start, resolved with the user's location
    // (may be null). Reports, through the pointers that are not null, the
    // map key and point resolved (none and (0, 0) for a placemark) and error
    // 2002 when the moving object is on no map. Throws "Invalid Parameter"
    // ("Missing source") when no form is set.
    foundation::JSON parametersWithUserLocation(const OVLocationPtr& userLocation, OVEditorKeyPtr* sentMapKey,
                                                graphics::Point* sentPoint, foundation::ErrorPtr* error) const;

private:
    bool isCurrentLocation_ = false;
    OVMovingAnnotationPtr movingAnnotation_;
    OVEditorKeyPtr placemarkKey_;
    OVEditorKeyPtr mapKey_;
    graphics::Point point_{};
};

using OVDirectionsSourcePtr = std::shared_ptr<OVDirectionsSource>;
