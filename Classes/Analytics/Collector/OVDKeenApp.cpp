/*
 * Builds the JSON object for the host application, testing each optional field so that an unset
 * one leaves no key.
 */
#include "Classes/Analytics/Collector/OVDKeenApp.h"

#include <nlohmann/json.hpp>

foundation::JSON OVDKeenApp::toJSON() const {
    auto json = foundation::JSON::object();
    if (name_) json["name"] = *name_;
    if (version_) json["version"] = *version_;
    if (sdkVersion_) json["sdkVersion"] = *sdkVersion_;
    json["appType"] = appType_ == 0 ? "SDK" : "Whitelabel";
    if (bundleId_) json["namespace"] = *bundleId_;
    return json;
}
