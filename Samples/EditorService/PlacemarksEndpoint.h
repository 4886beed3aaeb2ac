#pragma once

#include "Platform/Foundation/JSON.h"
#include "Samples/Building/SampleBuilding.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"
#include "Samples/EditorService/ResultPages.h"

#include <atomic>
#include <string>

namespace samples {

// The placemarks of the sample location on the editor service:
//   GET api/locations/<app>/placemarks       every placemark, paged (25 to a
//       page unless "page_size" says), narrowed by "map" and by any other
//       parameter naming a field ("type=cafe", "is_facility=1"); a field
//       the placemarks do not have narrows to nothing
//   GET api/locations/<app>/placemarks/<id>  one placemark, 404 without it
//   GET images/placemarks/<picture>.png      the placemarks' pictures
// Positions are served in map units, pictures as absolute URLs.
class PlacemarksEndpoint {
public:
    PlacemarksEndpoint(LoopbackHTTPServer& server, const SampleBuilding& building, double unitsPerMeter);

    // Every placemark as the service serves it, in the data file's order.
    const foundation::JSON& placemarks() const { return *served_; }
    // The page size of a list request without "page_size" (25).
    void setDefaultPageSize(int size) { defaultPageSize_ = size; }
    // The most placemarks a page holds, whatever "page_size" asks
    // (ResultPages::MaximumSize).
    void setMaximumPageSize(int size) { maximumPageSize_ = size; }

private:
    Reply list(const RecordedRequest& request) const;
    Reply one(const RecordedRequest& request) const;

    std::string baseURL_;
    std::string path_;
    std::shared_ptr<const foundation::JSON> served_;
    std::atomic<int> defaultPageSize_{25};
    std::atomic<int> maximumPageSize_{ResultPages::MaximumSize};
};

} // namespace samples
