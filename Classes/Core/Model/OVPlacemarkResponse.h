#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPlacemarkRequest.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

class OVPlacemarkResponse;
using OVPlacemarkResponsePtr = std::shared_ptr<OVPlacemarkResponse>;

// One page of a placemark query: its rows in server order and, when the
// service has more, the request for the next page.
class OVPlacemarkResponse : public foundation::Object {
public:
    // A page ({"results": [...], "next": link}) or, for the answer to a
    // request by identifier, one placemark (a page of that one row; none
    // when it names no map). Rows without a map are dropped, and rows past
    // the first `maximumRows` are not read. The next page is a request of
    // `appKey` with the link as page URL.
    static OVPlacemarkResponsePtr
    placemarkResponseWithJSON(const foundation::JSON& json, const std::shared_ptr<const OVEditorKey>& appKey,
                              std::size_t maximumRows = std::numeric_limits<std::size_t>::max());

    // The placemarks of the rows, in order.
    std::vector<OVPlacemarkPtr> getPlacemarks() const;

    const std::vector<OVPlacemarkResultPtr>& results() const { return results_; }
    void setResults(std::vector<OVPlacemarkResultPtr> results) { results_ = std::move(results); }
    // How many rows the page held, read or not.
    std::size_t offeredRowCount() const { return offeredRowCount_; }
    const OVPlacemarkRequestPtr& nextPage() const { return nextPage_; }
    void setNextPage(OVPlacemarkRequestPtr request) { nextPage_ = std::move(request); }

private:
    std::vector<OVPlacemarkResultPtr> results_;
    std::size_t offeredRowCount_ = 0;
    OVPlacemarkRequestPtr nextPage_;
};
