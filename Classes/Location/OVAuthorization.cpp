#include "Classes/Location/OVAuthorization.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Exception.h"

#include <nlohmann/json.hpp>

namespace {

bool hasUsageDescription(const foundation::JSON& infoPlist, const char* key) {
    if (!infoPlist.is_object()) return false;
    const auto found = infoPlist.find(key);
    return found != infoPlist.end() && found->is_string() && !found->get_ref<const std::string&>().empty();
}

// Asks for authorization as the platform allows; throws when the host
// declares no usage description.
void requestAuthorization(const location::LocationManagerPtr& manager, const foundation::JSON& infoPlist,
                          OVAuthorizationPlatform platform) {
    const bool always = hasUsageDescription(infoPlist, "NSLocationAlwaysAndWhenInUseUsageDescription");
    const bool whenInUse = hasUsageDescription(infoPlist, "NSLocationWhenInUseUsageDescription");
    if (!always && !whenInUse) {
        const auto error = ErrorHelpers::_internalRequestMissing();
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    error->localizedFailureReason().value_or(error->localizedDescription()));
    }
    if (!manager) return;
    if (platform == OVAuthorizationPlatform::BeforeVersion13 && always) {
        manager->requestAlwaysAuthorization();
    } else {
        manager->requestWhenInUseAuthorization();
    }
}

} // namespace

foundation::ErrorPtr OVHandleAuthorizationStatus(const location::LocationManagerPtr& manager,
                                                 location::AuthorizationStatus status, foundation::ErrorPtr* error) {
    return OVHandleAuthorizationStatusInternal(manager, status, error, foundation::Bundle::main()->infoDictionary());
}

foundation::ErrorPtr OVHandleAuthorizationStatusInternal(const location::LocationManagerPtr& manager,
                                                         location::AuthorizationStatus status,
                                                         foundation::ErrorPtr* error, const foundation::JSON& infoPlist,
                                                         OVAuthorizationPlatform platform) {
    foundation::ErrorPtr result;
    switch (status) {
    case location::AuthorizationStatus::NotDetermined: requestAuthorization(manager, infoPlist, platform); break;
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
