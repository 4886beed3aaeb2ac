#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Location/AuthorizationStatus.h"
#include "Platform/Location/LocationManager.h"

#include <memory>
#include <string>

// Which behaviour of the platform's authorization prompt to follow: the
// current platform asks for when-in-use authorization first (and may
// upgrade to always later); earlier platforms (before version 13) asked for
// always authorization directly and warned about when-in-use apps.
enum class OVAuthorizationPlatform { Current, BeforeVersion13 };

// The kit's one way of reacting to an authorization status, for the
// ranging recorder and the system location provider. Reads the host's
// Info.plist (foundation::Bundle::main()) and calls
// OVHandleAuthorizationStatusInternal with it, for the current platform.
foundation::ErrorPtr OVHandleAuthorizationStatus(const location::LocationManagerPtr& manager,
                                                 location::AuthorizationStatus status,
                                                 foundation::ErrorPtr* error = nullptr);

// - NotDetermined: asks `manager` for authorization when the Info.plist
//   holds a usage description ("NSLocationAlwaysAndWhenInUseUsageDescription"
//   or "NSLocationWhenInUseUsageDescription" as a non-empty string): when in
//   use on the current platform; before version 13 always when the
//   always-and-when-in-use key is there, else when in use. With neither
//   key, throws "NSInvalidArgumentException" with the failure reason of the
//   missing-usage-descriptions error (8008) and no user info, followed by
//   the file to put a key in when `infoPlistPath` is given, and why that
//   file could not be read when `infoPlistError` is given.
// - Restricted: the access-restricted error (3002).
// - Denied: the access-denied error (3001).
// - AuthorizedWhenInUse: no error; before version 13 logs at INFO, no
//   domain: "This app is not authorized to use Location Services in the
//   background."
// - AuthorizedAlways and any other value: no error.
// Returns the result (nullptr: no error) and, when `error` is given, always
// stores it there, so that a call clears an earlier error.
foundation::ErrorPtr OVHandleAuthorizationStatusInternal(
    const location::LocationManagerPtr& manager, location::AuthorizationStatus status, foundation::ErrorPtr* error,
    const foundation::JSON& infoPlist, OVAuthorizationPlatform platform = OVAuthorizationPlatform::Current,
    const std::string& infoPlistPath = {}, const foundation::ErrorPtr& infoPlistError = nullptr);
