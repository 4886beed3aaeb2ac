/*
 * Parses the body of an HTTP response that isJSON accepts and puts the parsed document, without
 * its null-valued keys, in place of the raw bytes. The postflight handed out by defaultPostflight
 * runs parseDocument first and the null removal second. It returns true on every path, so a body
 * that can't be parsed is reported through the error argument and not through the result.
 */
#include "Classes/Core/REST/OVJSONMiddleware.h"

#include "Classes/Core/Logging/OVLog.h"
#include "EmbeddedLibs/OVSessionOperation/URLResponseHelpers.h"
#include "Platform/Foundation/Error.h"

#include <nlohmann/json.hpp>

using foundation::JSON;

JSON OVJSONObjectByRemovingKeysWithNullValues(const JSON& value, unsigned options) {
    if (value.is_array()) {
        JSON result = JSON::array();
        for (const auto& element : value) result.push_back(OVJSONObjectByRemovingKeysWithNullValues(element, options));
        return result;
    }
    if (value.is_object()) {
        JSON result = JSON::object();
        // For example {"a": null, "b": [null, {"c": null}]} becomes {"b": [null, {}]}: an object
        // emptied this way stays as an empty object.
        for (const auto& [key, element] : value.items())
            if (!element.is_null()) result[key] = OVJSONObjectByRemovingKeysWithNullValues(element, options);
        return result;
    }
    return value;
}

namespace {

// The reader refuses a bare string or number at the top level, as the
// platform's reader does without the fragments option.
std::optional<JSON> parseDocument(const foundation::Data& bytes, foundation::ErrorPtr& error) {
    auto parsed = foundation::parseJSON(bytes, &error);
    if (parsed && !parsed->is_object() && !parsed->is_array()) {
        error = foundation::Error::withDescription(
            foundation::CocoaErrorDomain, 3840,
            "JSON text did not start with array or object and option to allow fragments not set.");
        return std::nullopt;
    }
    return parsed;
}

bool jsonPostflight(const net::URLRequest&, OVResponseObject& object, net::URLResponsePtr& response,
                    foundation::ErrorPtr& error) {
    // The status code plays no part here, but an error set before this step leaves the body as it
    // came.
    if (error || !response || !dynamic_cast<const net::HTTPURLResponse*>(response.get())) return true;
    const auto* bytes = object.data();
    if (!isJSON(*response) || !bytes || bytes->empty()) return true;
    foundation::ErrorPtr readerError;
    auto parsed = parseDocument(*bytes, readerError);
    if (!parsed) {
        OVLogError("JSON Parsing Error - %@", readerError);
        error = readerError;
        return true;
    }
    // Reached only after a successful parse, so on a parsing error the object still holds its
    // bytes.
    object = OVResponseObject::fromJSON(OVJSONObjectByRemovingKeysWithNullValues(*parsed, OVJSONReadingMutableLeaves));
    return true;
}

} // namespace

OVRequestManagerMiddleware::Postflight OVJSONMiddleware::defaultPostflight() const { return &jsonPostflight; }
