#include "Classes/Directions/OVDirectionsEnd.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Platform/Foundation/Exception.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace directionsend {

void raiseInvalidParameter(const std::string& reason) { throw foundation::Exception("Invalid Parameter", reason); }

namespace {

// Fixed notation with six decimals; to_chars never looks at the locale.
std::string fixed6(double value) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string formatPoint(graphics::Point point) { return fixed6(point.x) + "," + fixed6(point.y); }

} // namespace directionsend

namespace {

// Where an end resolves to a map: a moving object's place (error 2002 when
// it is on no map), a map key with a point, or the user's location (nothing
// and no error without one). Answers whether one of those forms was set.
bool resolveMapPoint(const OVDirectionsEnd& end, const OVLocationPtr& userLocation, OVEditorKeyPtr& resolvedKey,
                     graphics::Point& resolvedPoint, foundation::ErrorPtr& error) {
    if (const auto& movingAnnotation = end.movingAnnotation()) {
        resolvedKey = movingAnnotation->mapKey();
        resolvedPoint = movingAnnotation->point();
        if (!resolvedKey) error = ErrorHelpers::_friendsMissingLocation();
        return true;
    }
    if (end.mapKey()) {
        resolvedKey = end.mapKey();
        resolvedPoint = end.point();
        return true;
    }
    if (end.isCurrentLocation()) {
        if (userLocation) {
            resolvedKey = userLocation->mapKey();
            resolvedPoint = userLocation->point();
        }
        return true;
    }
    return false;
}

} // namespace

foundation::JSON OVDirectionsEnd::parametersWithUserLocation(const OVLocationPtr& userLocation,
                                                             OVEditorKeyPtr* sentMapKey, graphics::Point* sentPoint,
                                                             foundation::ErrorPtr* error) const {
    foundation::JSON parameters = foundation::JSON::object();
    OVEditorKeyPtr key;
    graphics::Point point{};
    foundation::ErrorPtr failure;
    if (!resolveMapPoint(*this, userLocation, key, point, failure)) addPlacemarkParameters(parameters);
    if (key) {
        const std::string prefix = parameterPrefix();
        parameters[prefix + "_map_id"] = key->identifier();
        parameters[prefix + "_point"] = directionsend::formatPoint(point);
    }
    if (sentMapKey) *sentMapKey = key;
    if (sentPoint) *sentPoint = point;
    if (error) *error = failure;
    return parameters;
}
