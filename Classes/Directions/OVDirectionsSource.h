#pragma once

#include "Classes/Directions/OVDirectionsEnd.h"

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMovingAnnotation.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Graphics/Point.h"

#include <memory>

// Where a route starts: the user's current location, a moving object (read
// when the query is built), a placemark, or a point on a map. A factory sets
// one form; when several are set the query takes the first of: moving
// object, map point, current location, placemark.
class OVDirectionsSource : public OVDirectionsEnd {
public:
    static std::shared_ptr<OVDirectionsSource> sourceWithCurrentLocation();
    // Each throws "Invalid Parameter" for a missing argument.
    static std::shared_ptr<OVDirectionsSource> sourceWithMovingAnnotation(const OVMovingAnnotationPtr& annotation);
    // From a friend (an OVFriend): where the friend is when the query is built.
    static std::shared_ptr<OVDirectionsSource> sourceWithFriend(const OVMovingAnnotationPtr& friendAnnotation);
    static std::shared_ptr<OVDirectionsSource> sourceWithPlacemarkKey(const OVEditorKeyPtr& placemarkKey);
    static std::shared_ptr<OVDirectionsSource> sourceWithMapKey(const OVEditorKeyPtr& mapKey, graphics::Point point);

    const OVEditorKeyPtr& placemarkKey() const { return placemarkKey_; }
    void setPlacemarkKey(OVEditorKeyPtr key) { placemarkKey_ = std::move(key); }

private:
    const char* parameterPrefix() const override { return "from"; }
    // "from_placemark_id"; "Missing source" without a placemark.
    void addPlacemarkParameters(foundation::JSON& parameters) const override;

    OVEditorKeyPtr placemarkKey_;
};

using OVDirectionsSourcePtr = std::shared_ptr<OVDirectionsSource>;
