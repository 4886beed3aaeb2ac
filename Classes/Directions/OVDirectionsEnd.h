#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMovingAnnotation.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Point.h"

#include <memory>
#include <string>
#include <utility>

namespace directionsend {

// "Invalid Parameter" with `reason` and no user info.
[[noreturn]] void raiseInvalidParameter(const std::string& reason);

// x and y with six decimals and a full stop, whatever the locale:
// 12.5, 30 gives "12.500000,30.000000".
std::string formatPoint(graphics::Point point);

} // namespace directionsend

// What the two ends of a directions query share: the forms both may take
// (the user's current location, a moving object read when the query is
// built, a point on a map), their factories, and how an end becomes query
// parameters. Each end adds its placemark forms.
class OVDirectionsEnd : public foundation::Object {
public:
    bool isCurrentLocation() const { return isCurrentLocation_; }
    void setIsCurrentLocation(bool value) { isCurrentLocation_ = value; }
    const OVMovingAnnotationPtr& movingAnnotation() const { return movingAnnotation_; }
    void setMovingAnnotation(OVMovingAnnotationPtr annotation) { movingAnnotation_ = std::move(annotation); }
    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    void setMapKey(OVEditorKeyPtr key) { mapKey_ = std::move(key); }
    graphics::Point point() const { return point_; }
    void setPoint(graphics::Point point) { point_ = point; }

    // The query parameters of this end, resolved with the user's location
    // (may be null): the first form set of moving object, map point, current
    // location, then the end's placemark forms. Reports, through the
    // pointers that are not null, the map key and point resolved (none and
    // (0, 0) for a placemark) and error 2002 when the moving object is on no
    // map. Throws "Invalid Parameter" when no form is set.
    foundation::JSON parametersWithUserLocation(const OVLocationPtr& userLocation, OVEditorKeyPtr* sentMapKey,
                                                graphics::Point* sentPoint, foundation::ErrorPtr* error) const;

protected:
    // The shared forms' factories, for the ends' own; each throws "Invalid
    // Parameter" for a missing argument, with `missingReason` for the map key.
    template <class End>
    static std::shared_ptr<End> withCurrentLocation() {
        auto end = std::make_shared<End>();
        end->setIsCurrentLocation(true);
        return end;
    }
    template <class End>
    static std::shared_ptr<End> withMovingAnnotation(const OVMovingAnnotationPtr& annotation,
                                                     const char* missingReason = "Annotation must not be nil.") {
        if (!annotation) directionsend::raiseInvalidParameter(missingReason);
        auto end = std::make_shared<End>();
        end->setMovingAnnotation(annotation);
        return end;
    }
    template <class End>
    static std::shared_ptr<End> withMapKey(const OVEditorKeyPtr& mapKey, graphics::Point point,
                                           const std::string& missingReason) {
        if (!mapKey) directionsend::raiseInvalidParameter(missingReason);
        auto end = std::make_shared<End>();
        end->setMapKey(mapKey);
        end->setPoint(point);
        return end;
    }

    // "from" or "to": the prefix of the end's map parameters.
    virtual const char* parameterPrefix() const = 0;
    // Adds the parameters of the end's placemark form when no other form is
    // set; throws "Invalid Parameter" when it has none either.
    virtual void addPlacemarkParameters(foundation::JSON& parameters) const = 0;

private:
    bool isCurrentLocation_ = false;
    OVMovingAnnotationPtr movingAnnotation_;
    OVEditorKeyPtr mapKey_;
    graphics::Point point_{};
};
