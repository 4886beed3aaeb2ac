/*
 * Clears the body of a response whose status is not a success, and lets every result go on down
 * the chain.
 */
#include "Classes/Core/REST/OVSuccessFilterMiddleware.h"

#include "EmbeddedLibs/OVSessionOperation/URLResponseHelpers.h"

namespace {

bool successFilterPostflight(const net::URLRequest&, OVResponseObject& object, net::URLResponsePtr& response,
                             foundation::ErrorPtr& error) {
    // A result that already has an error keeps its body.
    if (error) return true;
    if (response && !hasSuccessStatus(*response) && !object.isNone()) object.clear();
    return true;
}

} // namespace

OVRequestManagerMiddleware::Postflight OVSuccessFilterMiddleware::defaultPostflight() const {
    return &successFilterPostflight;
}
