/*
 * Turns a motion error code into an error in the motion domain.
 */
#include "Platform/Motion/MotionError.h"

namespace motion {

const char* const ErrorDomain = "CMErrorDomain";

foundation::ErrorPtr makeError(ErrorCode code) { return foundation::Error::make(ErrorDomain, code); }

} // namespace motion
