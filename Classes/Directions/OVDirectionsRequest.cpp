/*
 * buildRequest turns the two ends into one GET query and passes the outcome to the caller's
 * callbacks. Each end resolves itself against the user's location and reports the map key and
 * point it used, which are stored once both ends have resolved and a client and an app key are
 * there. Missing ends throw, while an end on no map, a missing client or a missing app key returns
 * null and reaches the failure callback through the main queue.
 */
#include "Classes/Directions/OVDirectionsRequest.h"

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestBuilding.h"
#include "Classes/Core/REST/OVTokenAuthMiddleware.h"
#include "Classes/Directions/OVDirectionsEnd.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>

namespace {

constexpr double kDirectionsRequestTimeout = 30;

// Posting to the main queue lets buildRequest return its null before the callback runs, so a
// caller never hears the failure in the middle of its own call. The block holds copies of both
// arguments.
void failLater(const OVDirectionsRequest::Failure& failure, const foundation::ErrorPtr& error) {
    if (!failure) return;
    foundation::DispatchQueue::main()->async([failure, error] { failure(error); });
}

// The manager is shared by requests, so without the identifier check each build would stack one
// more token middleware. The token is read from the config at the moment of adding.
void addTokenMiddlewareOnce(OVEditorRequestManager& manager) {
    if (manager.hasMiddlewareForIdentifier(OVTokenAuthMiddleware::kIdentifier)) return;
    const auto config = Orvane::sharedConfig();
    manager.addMiddleware(OVTokenAuthMiddleware::tokenAuthMiddlewareWithToken(
        config ? config->applicationToken() : std::nullopt, std::nullopt));
}

} // namespace

void OVDirectionsRequest::setSentSource(OVEditorKeyPtr mapKey, graphics::Point point) {
    sourceMapKey_ = std::move(mapKey);
    sourcePoint_ = point;
}

void OVDirectionsRequest::setSentDestination(OVEditorKeyPtr mapKey, graphics::Point point) {
    destinationMapKey_ = std::move(mapKey);
    destinationPoint_ = point;
}

OVDirectionsRequestPtr OVDirectionsRequest::copy() const {
    // The copy constructor copies the pointers to the ends, so a change made to an end object
    // shows in both requests.
    auto request = std::make_shared<OVDirectionsRequest>(*this);
    request->app_ = app_ ? app_->copy() : nullptr;
    return request;
}

OVSessionOperationPtr OVDirectionsRequest::buildRequest(const OVLocationPtr& userLocation, Success success,
                                                        Failure failure) {
    foundation::JSON parameters = foundation::JSON::object();
    parameters["ga_client_id"] = foundation::Device::current()->identifierForVendor().uuidString();
    if (transportType_ == OVDirectionsTransportTypeAccessible) parameters["transport_type"] = "accessible";

    if (!source_) directionsend::raiseInvalidParameter("Missing source");
    if (!destination_) directionsend::raiseInvalidParameter("Missing destination");
    OVEditorKeyPtr fromKey, toKey;
    graphics::Point fromPoint{}, toPoint{};
    foundation::ErrorPtr sourceError, destinationError;
    const auto from = source_->parametersWithUserLocation(userLocation, &fromKey, &fromPoint, &sourceError);
    const auto to = destination_->parametersWithUserLocation(userLocation, &toKey, &toPoint, &destinationError);
    parameters.update(from);
    parameters.update(to);
    if (sourceError || destinationError) {
        // When both ends fail, the source's error is the one reported.
        failLater(failure, sourceError ? sourceError : destinationError);
        return nullptr;
    }

    const auto manager = OVEditorRequestManager::manager();
    if (!manager || !app_) {
        failLater(failure, ErrorHelpers::_networkIncompleteDataFound());
        return nullptr;
    }
    // Kept below the early returns, so a build that stops there leaves the values of the previous
    // one for route following.
    setSentSource(fromKey, fromPoint);
    setSentDestination(toKey, toPoint);

    auto request = manager->GET(
        foundation::stringWithFormat("api/locations/%@/directions", OVPathSegment(app_->identifier())), &parameters);
    if (request) request->setTimeoutInterval(kDirectionsRequestTimeout);
    addTokenMiddlewareOnce(*manager);
    return manager->sendRequest(
        request, [success = std::move(success), failure = std::move(failure)](
                     const OVResponseObject& object, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
            if (error) {
                if (failure) failure(error);
                return;
            }
            // A reply without JSON still counts as success and arrives as a null value;
            // directionsResponseWithJSON makes a response without a route list from it.
            if (success) success(object.json() ? *object.json() : foundation::JSON());
        });
}

std::string OVDirectionsRequest::description() const {
    return foundation::stringWithFormat("<OVDirectionsRequest app=%@ transportType=%llu>",
                                        app_ ? app_->identifier() : std::string("(none)"),
                                        static_cast<unsigned long long>(transportType_));
}
