#pragma once

#include "Platform/Foundation/Error.h"

namespace motion {

// The platform's motion error domain and its codes.
extern const char* const ErrorDomain; // "CMErrorDomain"

enum ErrorCode : long {
    ErrorNULL = 100,
    ErrorDeviceRequiresMovement = 101,
    ErrorTrueNorthNotAvailable = 102,
    ErrorUnknown = 103,
};

// An error in ErrorDomain with `code` and no user info.
foundation::ErrorPtr makeError(ErrorCode code);

} // namespace motion
