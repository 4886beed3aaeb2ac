/*
 * Turns a location authorization status into a prompt, an error object or nothing. The public
 * entry point gathers the main bundle's property list, its path and any error from reading it,
 * then hands them to the internal function, which takes all its inputs as arguments and so can run
 * against other property lists and platforms. There the undetermined status alone leads to the
 * prompting helper, which throws when the host declares no usage text; the remaining statuses only
 * choose the result.
 */
#include "Classes/Location/OVAuthorization.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Exception.h"

#include <nlohmann/json.hpp>

namespace {

// A value that is missing, not a string or an empty string counts as undeclared. The type test has
// to come before get_ref, which throws on a value of another type.
bool hasUsageDescription(const foundation::JSON& infoPlist, const char* key) {
    if (!infoPlist.is_object()) return false;
    const auto found = infoPlist.find(key);
    return found != infoPlist.end() && found->is_string() && !found->get_ref<const std::string&>().empty();
}

// Asks for authorization as the platform allows; throws when the host
// declares no usage description, naming the file to put one in when known.
void requestAuthorization(const location::LocationManagerPtr& manager, const foundation::JSON& infoPlist,
                          OVAuthorizationPlatform platform, const std::string& infoPlistPath,
                          const foundation::ErrorPtr& infoPlistError) {
    const bool always = hasUsageDescription(infoPlist, "NSLocationAlwaysAndWhenInUseUsageDescription");
    const bool whenInUse = hasUsageDescription(infoPlist, "NSLocationWhenInUseUsageDescription");
    if (!always && !whenInUse) {
        // The error object only supplies the text here: its failure reason, or its description
        // when it has none. The caller sees an exception, not this error.
        const auto error = ErrorHelpers::_internalRequestMissing();
        std::string reason = error->localizedFailureReason().value_or(error->localizedDescription());
        if (!infoPlistPath.empty()) reason += " Put one of them, a non-empty string, in " + infoPlistPath + ".";
        if (infoPlistError) reason += " It could not be read: " + infoPlistError->localizedDescription();
        throw foundation::Exception(foundation::InvalidArgumentException, reason);
    }
    // Tested after the usage texts, so a host that declares none gets the exception even when
    // there is no manager to ask.
    if (!manager) return;
    // Before version 13, a host with only the when-in-use text takes the else branch, since
    // `always` is false. On the current platform, a host with only the always text is still asked
    // for when-in-use.
    if (platform == OVAuthorizationPlatform::BeforeVersion13 && always) {
        manager->requestAlwaysAuthorization();
    } else {
        manager->requestWhenInUseAuthorization();
    }
}

} // namespace

foundation::ErrorPtr OVHandleAuthorizationStatus(const location::LocationManagerPtr& manager,
                                                 location::AuthorizationStatus status, foundation::ErrorPtr* error) {
    const auto bundle = foundation::Bundle::main();
    return OVHandleAuthorizationStatusInternal(manager, status, error, bundle->infoDictionary(),
                                               OVAuthorizationPlatform::Current, bundle->bundlePath() + "/Info.plist",
                                               bundle->infoDictionaryError());
}

foundation::ErrorPtr OVHandleAuthorizationStatusInternal(const location::LocationManagerPtr& manager,
                                                         location::AuthorizationStatus status,
                                                         foundation::ErrorPtr* error, const foundation::JSON& infoPlist,
                                                         OVAuthorizationPlatform platform,
                                                         const std::string& infoPlistPath,
                                                         const foundation::ErrorPtr& infoPlistError) {
    foundation::ErrorPtr result;
    switch (status) {
    case location::AuthorizationStatus::NotDetermined:
        // When this throws, the store at the end is not reached and `*error` keeps its earlier
        // value.
        requestAuthorization(manager, infoPlist, platform, infoPlistPath, infoPlistError);
        break;
    case location::AuthorizationStatus::Restricted: result = ErrorHelpers::_locationAccessRestricted(); break;
    case location::AuthorizationStatus::Denied: result = ErrorHelpers::_locationAccessDenied(); break;
    case location::AuthorizationStatus::AuthorizedWhenInUse:
        if (platform == OVAuthorizationPlatform::BeforeVersion13) {
            OVLOG_WITH(OVLogLevelInfo, std::nullopt, nullptr,
                       "This app is not authorized to use Location Services in the background.");
        }
        break;
    case location::AuthorizationStatus::AuthorizedAlways:
    default: break;
    }
    if (error) *error = result;
    return result;
}
