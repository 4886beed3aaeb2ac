#pragma once

#include "Platform/Foundation/JSON.h"
#include "Samples/Building/SampleBuilding.h"
#include "Samples/EditorService/BuildingRoutes.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"
#include "Samples/EditorService/SearchQuery.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace samples {

class MapsEndpoint;
class PlacemarksEndpoint;
class QueryString;

// The search endpoints of the sample editor service:
//   GET api/locations/<app>/search  "q" in the search language (SearchQuery)
//       over the location's placemarks ("kind" "placemark"), asset tags
//       ("assetbeacon", with "is_control_tag") and maps ("map"); a query the
//       language refuses is answered 400 with the reason. Paged ("page_size",
//       20 by default).
//   GET api/search/local  the placemarks of application "appid" nearest to
//       "point" ("x,y" in map units) on "map_id" by the way there (the lift
//       rather than the stairs for "transport_type" "accessible"), each with
//       its "distance" in metres and "time" in seconds; places the ways do
//       not reach are left out. "q" narrows them to those whose text holds
//       every word of it; "limit" results to a page (20 by default).
//   GET api/search/start  the placemarks of "appid" with a word of their name
//       starting with "q", nearest first when a point is given, else by name.
class SearchEndpoint {
public:
    static constexpr int DefaultPageSize = 20;

    SearchEndpoint(LoopbackHTTPServer& server, const SampleBuilding& building, const BuildingRoutes& routes,
                   double unitsPerMeter, const PlacemarksEndpoint& placemarks, const MapsEndpoint& maps);

private:
    struct Hit {
        std::shared_ptr<const foundation::JSON> json;
        SearchDocument document;
    };
    struct Origin {
        MapPoint point;
        bool accessible = false;
    };

    Reply search(const RecordedRequest& request) const;
    Reply local(const RecordedRequest& request, bool start) const;
    std::optional<Origin> origin(const QueryString& query) const;
    // The placemark's row with its distance and time from the origin, none
    // when no way reaches it.
    std::optional<foundation::JSON> row(const foundation::JSON& placemark, const Origin& origin) const;
    Reply page(const foundation::JSON& results, const QueryString& query, const std::string& path,
               const char* sizeParameter) const;

    const SampleBuilding& building_;
    const BuildingRoutes& routes_;
    double unitsPerMeter_;
    std::string baseURL_;
    std::vector<Hit> hits_; // every placemark, tag and map, as the search serves them
    const PlacemarksEndpoint& placemarks_;
};

} // namespace samples
