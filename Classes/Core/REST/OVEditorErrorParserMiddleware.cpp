#include "Classes/Core/REST/OVEditorErrorParserMiddleware.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVMiddlewareChecks.h"
#include "EmbeddedLibs/OVSessionOperation/URLResponseHelpers.h"

#include <nlohmann/json.hpp>

using foundation::JSON;

namespace {

std::string describeValue(const JSON& value) {
    if (value.is_string()) return value.get<std::string>();
    return foundation::describeJSON(value);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += ", ";
        text += part;
    }
    return text;
}

std::string messageOf(const OVResponseObject& object) {
    std::vector<std::string> parts;
    if (const auto* json = object.json()) {
        if (json->is_array()) {
            for (const auto& element : *json) parts.push_back(describeValue(element));
        } else if (json->is_object()) {
            for (const auto& [key, value] : json->items()) {
                if (value.is_array()) {
                    for (const auto& element : value) parts.push_back(describeValue(element));
                } else {
                    parts.push_back(describeValue(value));
                }
            }
        } else {
            parts.push_back(describeValue(*json));
        }
    } else if (const auto* bytes = object.data()) {
        if (!bytes->empty()) parts.push_back(bytes->toString());
    }
    return joined(parts);
}

bool errorParserPostflight(const net::URLRequest&, OVResponseObject& object, net::URLResponsePtr& response,
                           foundation::ErrorPtr& error) {
    if (isOperationCancelled(error)) return true;
    if (!checkHTTPResponse(response)) return true;
    if (hasSuccessStatus(*response)) return true;
    const auto& http = static_cast<const net::HTTPURLResponse&>(*response);
    error = foundation::Error::withDescription(OrvaneErrorDomain, http.statusCode(), messageOf(object));
    return true;
}

} // namespace

OVRequestManagerMiddleware::Postflight OVEditorErrorParserMiddleware::defaultPostflight() const {
    return &errorParserPostflight;
}
