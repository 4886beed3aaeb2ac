/*
 * Guards for response filters: one recognises a cancelled request by error domain and code
 * together, the other lets only HTTP responses through.
 */
#include "Classes/Core/REST/OVMiddlewareChecks.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"

// A null error counts as not cancelled.
bool isOperationCancelled(const foundation::ErrorPtr& error) {
    return error && error->domain() == OrvaneErrorDomain && error->code() == 8005;
}

bool checkHTTPResponse(const net::URLResponsePtr& response) {
    if (!response) {
        OVLogWarn("Response was not set/passed. Unable to process further");
        return false;
    }
    if (!dynamic_cast<const net::HTTPURLResponse*>(response.get())) {
        OVLogWarn("Response was not of type `NSHTTPURLResponse`. Unable to process further");
        return false;
    }
    return true;
}
