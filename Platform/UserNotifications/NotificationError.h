#pragma once

#include "Platform/Foundation/Error.h"

namespace usernotifications {

// The platform's notification error domain and the codes this stand-in gives.
extern const char* const ErrorDomain; // "UNErrorDomain"

enum ErrorCode : long {
    ErrorNotificationsNotAllowed = 1,
};

// An error in ErrorDomain with `code` and no user info.
foundation::ErrorPtr makeError(ErrorCode code);

} // namespace usernotifications
