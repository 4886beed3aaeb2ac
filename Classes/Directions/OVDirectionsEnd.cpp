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

bool resolveMapPoint(const OVMovingAnnotationPtr& movingAnnotation, const OVEditorKeyPtr& mapKey, graphics::Point point,
                     bool isCurrentLocation, const OVLocationPtr& userLocation, OVEditorKeyPtr& resolvedKey,
                     graphics::Point& resolvedPoint, foundation::ErrorPtr& error) {
    if (movingAnnotation) {
        resolvedKey = movingAnnotation->mapKey();
        resolvedPoint = movingAnnotation->point();
        if (!resolvedKey) error = ErrorHelpers::_friendsMissingLocation();
        return true;
    }
    if (mapKey) {
        resolvedKey = mapKey;
        resolvedPoint = point;
        return true;
    }
    if (isCurrentLocation) {
        if (userLocation) {
            resolvedKey = userLocation->mapKey();
            resolvedPoint = userLocation->point();
        }
        return true;
    }
    return false;
}

void addMapParameters(foundation::JSON& parameters, const char* prefix, const OVEditorKeyPtr& key,
                      graphics::Point point) {
    if (!key) return;
    parameters[std::string(prefix) + "_map_id"] = key->identifier();
    parameters[std::string(prefix) + "_point"] = formatPoint(point);
}

} // namespace directionsend
