#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Directions/OVDirectionsDestination.h"
#include "Classes/Directions/OVDirectionsSource.h"
#include "Classes/Directions/OVDirectionsTransportType.h"
#include "Classes/Location/OVLocation.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Point.h"

#include <functional>
#include <memory>

class OVDirectionsRequest;
using OVDirectionsRequestPtr = std::shared_ptr<OVDirectionsRequest>;

// What to route: the application whose directions endpoint is asked, the
// two ends and the way of travel. Building the query resolves the ends
// (moving objects are read then) and remembers the map and point sent for
// each, which route following later compares with. Main thread.
class OVDirectionsRequest : public foundation::Object {
public:
    using Success = std::function<void(const foundation::JSON& reply)>;
    using Failure = std::function<void(const foundation::ErrorPtr& error)>;

    const OVEditorKeyPtr& app() const { return app_; }
    void setApp(const std::shared_ptr<const OVEditorKey>& app) { app_ = app ? app->copy() : nullptr; }
    const OVDirectionsSourcePtr& source() const { return source_; }
    void setSource(OVDirectionsSourcePtr source) { source_ = std::move(source); }
    const OVDirectionsDestinationPtr& destination() const { return destination_; }
    void setDestination(OVDirectionsDestinationPtr destination) { destination_ = std::move(destination); }
    OVDirectionsTransportType transportType() const { return transportType_; }
    void setTransportType(OVDirectionsTransportType type) { transportType_ = type; }

    // What the last successful build sent for each end: the map key and
    // point, or none and (0, 0) when the end went as placemarks.
    const OVEditorKeyPtr& sourceMapKey() const { return sourceMapKey_; }
    graphics::Point sourcePoint() const { return sourcePoint_; }
    const OVEditorKeyPtr& destinationMapKey() const { return destinationMapKey_; }
    graphics::Point destinationPoint() const { return destinationPoint_; }
    // For a host that rebuilds a request by hand, and for tests.
    void setSentSource(OVEditorKeyPtr mapKey, graphics::Point point);
    void setSentDestination(OVEditorKeyPtr mapKey, graphics::Point point);

    // A new request with a copy of the app key, the same end objects (shared),
    // the transport type and the sent ends.
    OVDirectionsRequestPtr copy() const;

    // The directions query: "ga_client_id", "transport_type" for accessible
    // paths, and the parameters of both ends resolved with `userLocation`
    // (may be null). Both ends are resolved before an error counts, so an end
    // without a form throws "Invalid Parameter" from here. When an end is
    // on no map nothing is sent, the sent ends stay, the answer is null and
    // `failure` hears the error one main-queue turn later. Otherwise GET
    // "api/locations/<app>/directions" (30 s time-out) goes out through the
    // shared REST client, with the application token middleware added once,
    // and `success` gets the decoded reply or `failure` the error on the main
    // queue. Null too when there is no shared client or no app key (then
    // `failure` hears 5001 on the main queue).
    OVSessionOperationPtr buildRequest(const OVLocationPtr& userLocation, Success success, Failure failure);

    std::string description() const override;

private:
    OVEditorKeyPtr app_;
    OVDirectionsSourcePtr source_;
    OVDirectionsDestinationPtr destination_;
    OVDirectionsTransportType transportType_ = OVDirectionsTransportTypeNotSet;
    OVEditorKeyPtr sourceMapKey_;
    graphics::Point sourcePoint_{};
    OVEditorKeyPtr destinationMapKey_;
    graphics::Point destinationPoint_{};
};
