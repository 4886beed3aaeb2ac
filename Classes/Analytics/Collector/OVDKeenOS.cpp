/*
 * Writes name and version where set; with neither, the result is an empty object.
 */
#include "Classes/Analytics/Collector/OVDKeenOS.h"

#include <nlohmann/json.hpp>

foundation::JSON OVDKeenOS::toJSON() const {
    auto json = foundation::JSON::object();
    if (name_) json["name"] = *name_;
    if (version_) json["version"] = *version_;
    return json;
}
