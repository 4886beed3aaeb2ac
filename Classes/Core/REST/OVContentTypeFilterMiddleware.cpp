/*
 * Checks a finished response against the Accept header its request was sent with. The outcome
 * travels in the error and object references, not in the return value: the postflight returns true
 * on every path, so the rest of the chain still runs.
 */
#include "Classes/Core/REST/OVContentTypeFilterMiddleware.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVMiddlewareChecks.h"
#include "EmbeddedLibs/OVSessionOperation/URLResponseHelpers.h"
#include "Platform/Foundation/Format.h"

namespace {

bool contentTypeFilterPostflight(const net::URLRequest& request, OVResponseObject& object,
                                 net::URLResponsePtr& response, foundation::ErrorPtr& error) {
    const std::string accept = request.valueForHTTPHeaderField("Accept").value_or("*/*");
    if (isOperationCancelled(error)) return true;
    // An error that is already there explains the missing response and is kept.
    if (!response && !error) {
        error = foundation::Error::withDescription(OrvaneErrorDomain, -1017,
                                                   "No response was passed to middleware. Unable to process further");
    }
    // This test must come before the dereference and the cast to HTTPURLResponse below.
    if (!checkHTTPResponse(response)) return true;
    if (!contentTypeMatchesAccept(*response, accept)) {
        const auto& headers = static_cast<const net::HTTPURLResponse&>(*response).allHeaderFields();
        // Takes the place of any error an earlier middleware left.
        error = foundation::Error::withDescription(
            OrvaneErrorDomain, -1016,
            foundation::stringWithFormat("Content-Type (%@) does not match Accept (%@)", headers.at("Content-Type"),
                                         accept));
        object.clear();
    }
    return true;
}

} // namespace

OVRequestManagerMiddleware::Postflight OVContentTypeFilterMiddleware::defaultPostflight() const {
    return &contentTypeFilterPostflight;
}
