/*
 * Writes a map point as a JSON object with two keys.
 */
#include "Classes/Analytics/Collector/Events/OVDKeenCoordinate.h"

#include <nlohmann/json.hpp>

foundation::JSON OVDKeenCoordinate::toJSON() const { return {{"x", x_}, {"y", y_}}; }
