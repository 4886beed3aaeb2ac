/*
 * Turns a decoded service answer into one page of placemark rows. OVReadResultsPage decides the
 * shape: when it finds results, the elements are parsed one by one and the link becomes a
 * follow-up request; otherwise the whole document is parsed as a single row. The offered row count
 * is taken before rows are dropped or cut off, so it can exceed the number of stored results.
 */
#include "Classes/Core/Model/OVPlacemarkResponse.h"

#include "Classes/Core/Helpers/ArrayLinqish.h"
#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVRequestBuilding.h"

#include <nlohmann/json.hpp>

using foundation::JSON;

OVPlacemarkResponsePtr OVPlacemarkResponse::placemarkResponseWithJSON(const JSON& json,
                                                                      const std::shared_ptr<const OVEditorKey>& appKey,
                                                                      std::size_t maximumRows) {
    auto response = std::make_shared<OVPlacemarkResponse>();
    const auto [results, next] = OVReadResultsPage(&json);
    if (results) {
        if (results->is_array()) {
            response->offeredRowCount_ = results->size();
            std::size_t read = 0;
            for (const auto& element : *results) {
                // Counts rows read, not rows kept: with maximumRows 2 the test sees 0, 1, then 2
                // and stops before the third element, even if an earlier one was dropped.
                if (read++ == maximumRows) break;
                if (auto row = OVPlacemarkResult::resultWithJSON(element, appKey)) response->results_.push_back(row);
            }
        }
        auto link = next ? ov_asFullString(*next) : std::nullopt;
        auto url = link ? net::URL::fromString(*link) : std::nullopt;
        // A bad link costs only the next page; the rows already read are still returned.
        if (link && !url) OVLogError("Ignoring the next page link %@: not a URL", *link);
        if (url) {
            auto request = std::make_shared<OVPlacemarkRequest>();
            request->setApp(appKey);
            request->setPageURL(std::move(url));
            response->nextPage_ = std::move(request);
        }
        return response;
    }
    // Stays 1 even when maximumRows is 0 or the row names no map.
    response->offeredRowCount_ = 1;
    if (maximumRows == 0) return response;
    if (auto row = OVPlacemarkResult::resultWithJSON(json, appKey)) response->results_.push_back(std::move(row));
    return response;
}

std::vector<OVPlacemarkPtr> OVPlacemarkResponse::getPlacemarks() const {
    return selectUsingBlock(results_,
                            [](const OVPlacemarkResultPtr& result) { return result ? result->placemark() : nullptr; });
}
