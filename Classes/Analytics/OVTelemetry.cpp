/*
 * Checks a telemetry report, posts it through the shared request manager and turns the reply into
 * the new report's key. Bad arguments are refused before a request is built, so in that case the
 * failure block has already run when addTelemetryForApp() returns null. Later errors arrive
 * through the request's completion.
 */
#include "Classes/Analytics/OVTelemetry.h"

#include "Classes/Core/REST/OVEditorRequestManager.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>

namespace {

// Needed because dump() writes NaN and infinity as null without raising an error. The search goes
// down through arrays and objects, so [1, {"a": NaN}] is found in the inner object, while an empty
// container gives false.
bool hasNonFiniteNumber(const foundation::JSON& value) {
    if (value.is_number_float()) return !std::isfinite(value.get<double>());
    if (value.is_structured())
        for (const auto& item : value)
            if (hasNonFiniteNumber(item)) return true;
    return false;
}

// The blob as compact JSON text, or nullopt with the reason.
std::optional<std::string> serialize(const foundation::JSON& blob, std::string& reason) {
    if (hasNonFiniteNumber(blob)) {
        reason = "the JSON blob holds a number that JSON cannot express";
        return std::nullopt;
    }
    // dump() throws on a string that is not valid UTF-8; the exception becomes a reason for the
    // failure block instead of reaching the caller.
    try {
        return blob.dump();
    } catch (const nlohmann::json::exception& error) {
        reason = std::string("the JSON blob cannot be written: ") + error.what();
        return std::nullopt;
    }
}

} // namespace

foundation::ErrorPtr OVTelemetry::invalidParameterError(const std::string& what) {
    return foundation::Error::withDescription("NSPOSIXErrorDomain", EINVAL, "Invalid argument: " + what);
}

OVEditorKeyPtr OVTelemetry::reportKeyFromReply(const foundation::JSON* reply) {
    std::optional<std::string> identifier;
    if (reply && reply->is_object())
        if (auto id = reply->find("id"); id != reply->end()) {
            // An "id" of 42 becomes "42"; a fraction, a boolean or null leaves the identifier
            // unset, just as a missing "id" does.
            if (id->is_string()) identifier = id->get<std::string>();
            else if (id->is_number_integer()) identifier = id->dump(); // signed or not, in decimal
        }
    return OVEditorKey::keyWithIdentifier(identifier);
}

OVSessionOperationPtr OVTelemetry::addTelemetryForApp(
    const OVEditorKeyPtr& appKey, const OVEditorKeyPtr& mapKey, const std::optional<std::string>& platform,
    const std::optional<std::string>& OSVersion, const std::optional<std::string>& orvaneVersion,
    const std::optional<std::string>& deviceModel, const std::optional<std::string>& comment,
    const std::optional<std::string>& info, const foundation::JSON* jsonBlob, Success success, Failure failure) {
    auto fail = [&](const std::string& what) -> OVSessionOperationPtr {
        if (failure) failure(invalidParameterError(what));
        return nullptr;
    };
    if (!appKey) return fail("no application key");
    if (!mapKey) return fail("no map key");
    if (!jsonBlob) return fail("no JSON blob");
    std::string reason;
    auto blob = serialize(*jsonBlob, reason);
    if (!blob) return fail(reason);
    auto manager = OVEditorRequestManager::manager();
    if (!manager) return fail("the kit is not configured");

    foundation::JSON body = foundation::JSON::object();
    body["app_id"] = appKey->identifier();
    body["map_id"] = mapKey->identifier();
    body["platform"] = platform.value_or("");
    body["os_version"] = OSVersion.value_or("");
    body["orvane_version"] = orvaneVersion.value_or("");
    body["device_model"] = deviceModel.value_or("");
    body["comment"] = comment.value_or("");
    body["info"] = info.value_or("");
    // Goes in as a string holding JSON text, not as a nested object: a blob {"a":1} is sent as
    // "{\"a\":1}".
    body["json_blob"] = *blob;
    auto request = manager->POST("api/telemetry", &body);
    // The blocks are captured by value because the parameters are gone when the reply comes. A
    // reply without a usable "id" still counts as success, with a null key.
    return manager->sendRequest(request, [success, failure](const OVResponseObject& object, const net::URLResponsePtr&,
                                                            const foundation::ErrorPtr& error) {
        if (error) {
            if (failure) failure(error);
            return;
        }
        if (success) success(reportKeyFromReply(object.json()));
    });
}
