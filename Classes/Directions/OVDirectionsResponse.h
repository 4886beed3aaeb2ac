#pragma once

#include "Classes/Directions/OVDirectionsRequest.h"
#include "Classes/Directions/OVRoute.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <memory>
#include <optional>
#include <vector>

// The routes of a directions reply, in reply order.
class OVDirectionsResponse : public foundation::Object {
public:
    // The objects of "routes" read as routes of `request` (other elements
    // are dropped); no list when the reply has none or is not an object.
    static std::shared_ptr<OVDirectionsResponse> directionsResponseWithJSON(const foundation::JSON& json,
                                                                            const OVDirectionsRequestPtr& request);

    const std::optional<std::vector<OVRoutePtr>>& routes() const { return routes_; }
    void setRoutes(std::optional<std::vector<OVRoutePtr>> routes) { routes_ = std::move(routes); }

private:
    std::optional<std::vector<OVRoutePtr>> routes_;
};

using OVDirectionsResponsePtr = std::shared_ptr<OVDirectionsResponse>;
