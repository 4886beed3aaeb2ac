#pragma once

#include "Platform/Foundation/Error.h"

namespace location {

// The platform's location error domain and the codes this stand-in gives.
extern const char* const ErrorDomain; // "kCLErrorDomain"

enum ErrorCode : long {
    ErrorLocationUnknown = 0,
    ErrorDenied = 1,
    ErrorHeadingFailure = 3,
    ErrorRegionMonitoringDenied = 4,
    ErrorRegionMonitoringFailure = 5,
};

// An error in ErrorDomain with `code` and no user info, as the platform
// reports them.
foundation::ErrorPtr makeError(ErrorCode code);

} // namespace location
