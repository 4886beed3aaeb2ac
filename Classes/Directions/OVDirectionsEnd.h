#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMovingAnnotation.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Graphics/Point.h"

#include <string>

// What the two ends of a directions query share: how a resolved map point
// becomes query parameters, and the exception an end without a form, or a
// factory without its argument, raises.
namespace directionsend {

// "Invalid Parameter" with `reason` and no user info.
[[noreturn]] void raiseInvalidParameter(const std::string& reason);

// x and y with six decimals and a full stop, whatever the locale:
// 12.5, 30 gives "12.500000,30.000000".
std::string formatPoint(graphics::Point point);

// Where an end resolves to a map: a moving object's place (error 2002 when
// it is on no map), a map key with a point, or the user's location (nothing
// and no error without one). Answers whether one of those forms was set.
bool resolveMapPoint(const OVMovingAnnotationPtr& movingAnnotation, const OVEditorKeyPtr& mapKey, graphics::Point point,
                     bool isCurrentLocation, const OVLocationPtr& userLocation, OVEditorKeyPtr& resolvedKey,
                     graphics::Point& resolvedPoint, foundation::ErrorPtr& error);

// Adds "<prefix>_map_id" and "<prefix>_point" when a map key was resolved.
void addMapParameters(foundation::JSON& parameters, const char* prefix, const OVEditorKeyPtr& key,
                      graphics::Point point);

} // namespace directionsend
