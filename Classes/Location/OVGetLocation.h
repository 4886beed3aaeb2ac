#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Error.h"

#include <memory>

// Blocks the calling thread until a location manager for `appKey`, run on
// the main queue, delivers a location that has not expired, reports an error
// that is not marked for debugging, or `timeout` seconds of clock time pass
// (then the error is 3004 "Location Timeout" and the answer normally
// nullptr). `error` (may be null) receives the error, or nullptr.
//
// Must not be called on the main thread, which runs the manager: there it
// answers nullptr at once with an error (3005, marked for debugging).
OVLocationPtr OVGetLocation(const std::shared_ptr<const OVEditorKey>& appKey, foundation::ErrorPtr* error,
                            double timeout);
