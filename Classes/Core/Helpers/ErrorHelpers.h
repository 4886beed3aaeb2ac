#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"

// The domain of the kit's own errors. Codes: 1xxx directions, 2xxx friends
// and invitations, 3xxx location, 4xxx map loading, 5xxx network data,
// 6xxx routing, 7xxx Bluetooth, 8xxx internal conditions; HTTP status codes
// and -1016 / -1017 from the response middlewares.
extern const char* const OrvaneErrorDomain; // "OrvaneErrorDomain"

// User-info flags: the user can fix the cause in the system settings; the
// error concerns the host's developer rather than the user.
extern const char* const OVErrorCanBeResolvedInSettingsKey; // "canBeResolvedInSettings"
extern const char* const OVErrorForDebuggingKey;            // "forDebugging"

// Factories of the kit's errors. Descriptions of groups 1xxx to 7xxx are
// looked up in the kit's string table each time, with the English text as
// key and fallback; group 8xxx texts are fixed.
class ErrorHelpers {
public:
    static foundation::ErrorPtr _directionsCalculating();
    static foundation::ErrorPtr _directionsRequestCancelled();
    static foundation::ErrorPtr _friendsMissingInvitationPrefix();
    static foundation::ErrorPtr _friendsMissingLocation();
    static foundation::ErrorPtr _locationAccessDenied();
    static foundation::ErrorPtr _locationAccessRestricted();
    static foundation::ErrorPtr _locationNoProvidersAvailable();
    static foundation::ErrorPtr _locationTimeout();
    static foundation::ErrorPtr _locationUnableToDetermineLocation();
    static foundation::ErrorPtr _mapLoadError();
    static foundation::ErrorPtr _networkIncompleteDataFound();
    static foundation::ErrorPtr _routingNoRoute();
    static foundation::ErrorPtr _bluetoothTurnedOff();
    static foundation::ErrorPtr _internalMapSizeInvalid();
    static foundation::ErrorPtr _internalMapSurfaceError();
    static foundation::ErrorPtr _internalMultipleMonitoringManagers();
    static foundation::ErrorPtr _internalNetworkMaxmimumRetriesReached();
    static foundation::ErrorPtr _internalNetworkOperationCancelled();
    static foundation::ErrorPtr _internalNetworkRequestInProgress();
    static foundation::ErrorPtr _internalNoApplicationToken();
    static foundation::ErrorPtr _internalRequestMissing();

    // An error with exactly this code and user info (nullptr: none).
    static foundation::ErrorPtr ovd_errorWithOrvaneErrorCode(long code, const foundation::JSON* userInfo);

    // The kit's string-table text for `key`, or `key` itself when there is
    // no translation.
    static std::string localizedString(const std::string& key);
};
