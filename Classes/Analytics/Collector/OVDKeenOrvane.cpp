/*
 * Writes the organisation, location and map fields that are set.
 */
#include "Classes/Analytics/Collector/OVDKeenOrvane.h"

#include <nlohmann/json.hpp>

foundation::JSON OVDKeenOrvane::toJSON(bool anonymous) const {
    auto json = foundation::JSON::object();
    if (modelVersion_) json["modelVersion"] = *modelVersion_;
    if (locationId_) json["locationId"] = *locationId_;
    if (orgId_) json["orgId"] = *orgId_;
    if (locationName_) json["locationName"] = *locationName_;
    if (orgName_) json["orgName"] = *orgName_;
    // The double braces make nlohmann build an object; with single braces this would become the
    // array ["id", mapID].
    if (anonymous && mapID_) json["map"] = {{"id", *mapID_}};
    return json;
}
