/*
 * Gives the domain's text and wraps a code in an error of that domain.
 */
#include "Platform/UserNotifications/NotificationError.h"

namespace usernotifications {

const char* const ErrorDomain = "UNErrorDomain";

foundation::ErrorPtr makeError(ErrorCode code) { return foundation::Error::make(ErrorDomain, code); }

} // namespace usernotifications
