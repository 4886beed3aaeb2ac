/*
 * Clears a zero-length body from a successful JSON response, so later postflights find no object
 * instead of empty bytes; every path returns true and leaves the error untouched.
 */
#include "Classes/Core/REST/OVEmptyDataFilterMiddleware.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVMiddlewareChecks.h"
#include "EmbeddedLibs/OVSessionOperation/URLResponseHelpers.h"

namespace {

bool emptyDataFilterPostflight(const net::URLRequest&, OVResponseObject& object, net::URLResponsePtr& response,
                               foundation::ErrorPtr& error) {
    if (isOperationCancelled(error)) return true;
    // Must come before the status and type checks, which dereference the response.
    if (!checkHTTPResponse(response)) return true;
    if (!hasSuccessStatus(*response)) {
        OVLogInfo("Request was not successful. Skipping empty data check");
        return true;
    }
    if (!isJSON(*response)) {
        OVLogInfo("Response was not JSON. Skipping empty data check");
        return true;
    }
    // Null when the object holds no raw bytes, which is then kept; a one-byte body stays too.
    if (const auto* bytes = object.data(); bytes && bytes->empty()) object.clear();
    return true;
}

} // namespace

OVRequestManagerMiddleware::Postflight OVEmptyDataFilterMiddleware::defaultPostflight() const {
    return &emptyDataFilterPostflight;
}
