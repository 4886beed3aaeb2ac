/*
 * Defines the error domain and builds errors in it from a code.
 */
#include "Platform/Location/LocationError.h"

namespace location {

const char* const ErrorDomain = "kCLErrorDomain";

foundation::ErrorPtr makeError(ErrorCode code) { return foundation::Error::make(ErrorDomain, code); }

} // namespace location
