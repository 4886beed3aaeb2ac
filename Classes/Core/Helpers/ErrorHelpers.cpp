/*
 * Builds errors in a short chain: a factory picks the code and text, localized or fixed stores the
 * text under the description key, and make adds the shared domain. The two middle steps differ
 * only in whether the text goes through the string table. Two factories leave the chain: the
 * cancelled-operation error comes ready-made from OVSessionOperation, and
 * ovd_errorWithOrvaneErrorCode goes straight to make with the caller's user info.
 */
#include "Classes/Core/Helpers/ErrorHelpers.h"

#include "Classes/Core/Resources/OVResources.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"

#include <nlohmann/json.hpp>

using foundation::ErrorPtr;
using foundation::JSON;

const char* const OrvaneErrorDomain = "OrvaneErrorDomain";
const char* const OVErrorCanBeResolvedInSettingsKey = "canBeResolvedInSettings";
const char* const OVErrorForDebuggingKey = "forDebugging";

namespace {

ErrorPtr make(long code, JSON userInfo) {
    return foundation::Error::make(OrvaneErrorDomain, code, std::move(userInfo));
}

// The English text is also the table key, so rewording it in a factory loses its translations
// until the table follows. The description is set last and replaces one already in extra.
ErrorPtr localized(long code, const std::string& text, JSON extra = JSON::object()) {
    extra[foundation::LocalizedDescriptionKey] = ErrorHelpers::localizedString(text);
    return make(code, std::move(extra));
}

ErrorPtr fixed(long code, const std::string& text, JSON extra = JSON::object()) {
    extra[foundation::LocalizedDescriptionKey] = text;
    return make(code, std::move(extra));
}

// The double braces make a list holding one key-value pair, which nlohmann's json turns into an
// object. With single braces it would be a two-element array, and adding the description by key
// would throw.
JSON suggestion(const std::string& text) { return {{foundation::LocalizedRecoverySuggestionErrorKey, text}}; }

} // namespace

std::string ErrorHelpers::localizedString(const std::string& key) {
    auto bundle = OVResources::bundle();
    // Without a bundle the key is returned, so a localized error still carries its English
    // description.
    return bundle ? bundle->localizedStringForKey(key, "", "") : key;
}

ErrorPtr ErrorHelpers::_directionsCalculating() { return localized(1001, "Directions are calculating"); }
ErrorPtr ErrorHelpers::_directionsRequestCancelled() { return localized(1002, "Directions request cancelled"); }
ErrorPtr ErrorHelpers::_friendsMissingInvitationPrefix() {
    return localized(2001, "Missing prefix on friends invitation");
}
ErrorPtr ErrorHelpers::_friendsMissingLocation() { return localized(2002, "Missing friend location"); }

ErrorPtr ErrorHelpers::_locationAccessDenied() {
    // The adjacent literals join into one text, which is the table key, so the space at the end of
    // the first piece is part of the key. The flag is the number 1, which ovd_boolForKey reads as
    // true.
    return localized(3001,
                     "This app is not authorized to use Location Services. Please enable Location Services in the "
                     "Settings app.",
                     {{OVErrorCanBeResolvedInSettingsKey, 1}});
}

ErrorPtr ErrorHelpers::_locationAccessRestricted() {
    return localized(3002,
                     "This app is restricted from using Location Services. Your current location cannot be accessed "
                     "until this restriction is lifted.",
                     {{OVErrorCanBeResolvedInSettingsKey, 1}});
}

ErrorPtr ErrorHelpers::_locationNoProvidersAvailable() {
    // Flagged as a developer's concern, yet the description is still looked up in the string
    // table, unlike the 8xxx errors.
    return localized(3003, "No location providers are available for this location/device.",
                     {{OVErrorForDebuggingKey, 1}});
}

ErrorPtr ErrorHelpers::_locationTimeout() { return localized(3004, "Location timeout"); }
ErrorPtr ErrorHelpers::_locationUnableToDetermineLocation() {
    return localized(3005, "Your current location could not be determined at this time.");
}
ErrorPtr ErrorHelpers::_mapLoadError() { return localized(4001, "Map loading failed"); }
ErrorPtr ErrorHelpers::_networkIncompleteDataFound() { return localized(5001, "Incomplete data"); }
ErrorPtr ErrorHelpers::_routingNoRoute() { return localized(6001, "Route not found"); }
ErrorPtr ErrorHelpers::_bluetoothTurnedOff() { return localized(7001, "Device's bluetooth is turned off"); }

ErrorPtr ErrorHelpers::_internalMapSizeInvalid() {
    return fixed(8001, "Invalid map size", suggestion("make sure map information is correct on the orvane editor"));
}
ErrorPtr ErrorHelpers::_internalMapSurfaceError() { return fixed(8002, "Map surface failed to load"); }
ErrorPtr ErrorHelpers::_internalMultipleMonitoringManagers() {
    return fixed(8003, "Only one manager is allowed to monitor at a given time",
                 suggestion("Ensure only 1 monitoring manager is created"));
}
ErrorPtr ErrorHelpers::_internalNetworkMaxmimumRetriesReached() {
    return fixed(8004, "Maximum number of retries reached");
}
// Domain, code and text are those OVSessionOperation gives its own cancellation error, so the
// numbering here passes from 8004 to 8006.
ErrorPtr ErrorHelpers::_internalNetworkOperationCancelled() { return OVSessionOperation::operationCancelledError(); }
ErrorPtr ErrorHelpers::_internalNetworkRequestInProgress() {
    return fixed(8006, "Request currently in progress", suggestion("Wait for the current request to complete"));
}
ErrorPtr ErrorHelpers::_internalNoApplicationToken() {
    return fixed(8007, "No application token provided",
                 suggestion("Make sure the `applicationToken` is set on your `OVConfig`"));
}

ErrorPtr ErrorHelpers::_internalRequestMissing() {
    // The suggestion comes first because it creates the object that the next keys are added to;
    // fixed then adds the short description beside the longer failure reason.
    JSON extra = suggestion("At least one of the two must be defined.");
    extra[foundation::LocalizedFailureReasonErrorKey] =
        "This app's Info.plist is missing both 'NSLocationWhenInUseUsageDescription' and "
        "'NSLocationAlwaysAndWhenInUseUsageDescription'. At least one of the two must be defined. Location Services "
        "will not function.";
    extra[OVErrorForDebuggingKey] = 1;
    return fixed(8008, "Location Services will not function.", std::move(extra));
}

ErrorPtr ErrorHelpers::ovd_errorWithOrvaneErrorCode(long code, const JSON* userInfo) {
    // The caller's user info is copied, so later changes to it do not reach the error. No
    // description is added: a caller that wants one must include it.
    return make(code, userInfo ? *userInfo : JSON::object());
}
