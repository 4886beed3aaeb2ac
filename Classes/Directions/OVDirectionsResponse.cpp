/*
 * Reads the "routes" array of a reply into OVRoute objects, each tied to the request that asked
 * for it.
 */
#include "Classes/Directions/OVDirectionsResponse.h"

#include "Classes/Core/Helpers/DictionaryOrvane.h"

#include <nlohmann/json.hpp>

std::shared_ptr<OVDirectionsResponse>
OVDirectionsResponse::directionsResponseWithJSON(const foundation::JSON& json, const OVDirectionsRequestPtr& request) {
    auto response = std::make_shared<OVDirectionsResponse>();
    const foundation::JSON* routes = json.is_object() ? ovd_arrayForKey(json, "routes") : nullptr;
    if (!routes) return response;
    // From here an empty array gives an empty list, distinct from no list at all.
    response->routes_.emplace();
    for (const auto& element : *routes)
        if (auto route = OVRoute::routeWithJSON(element, request)) response->routes_->push_back(route);
    return response;
}
