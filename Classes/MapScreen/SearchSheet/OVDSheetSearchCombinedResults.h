#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"

#include <memory>
#include <string>
#include <vector>

class OVSearchRequest;
class OVLocalSearchRequest;
class OVDSheetSearchCombinedResults;
using OVDSheetSearchCombinedResultsPtr = std::shared_ptr<OVDSheetSearchCombinedResults>;

// The outcome of one query of the search sheet: the server search's part
// (request, hits, error) and the nearby search's part, filled in as each
// search finishes. Main thread only.
class OVDSheetSearchCombinedResults : public foundation::Object {
public:
    explicit OVDSheetSearchCombinedResults(std::string query);
    OVDSheetSearchCombinedResults(std::string query, std::vector<OVDSearchResultDisplayablePtr> results,
                                  foundation::ErrorPtr error);

    // The normalised text the searches ran for.
    const std::string& query() const { return query_; }

    const std::shared_ptr<OVSearchRequest>& request() const { return request_; }
    void setRequest(std::shared_ptr<OVSearchRequest> request) { request_ = std::move(request); }
    const std::vector<OVDSearchResultDisplayablePtr>& results() const { return results_; }
    void setResults(std::vector<OVDSearchResultDisplayablePtr> results) { results_ = std::move(results); }
    const foundation::ErrorPtr& error() const { return error_; }
    void setError(foundation::ErrorPtr error) { error_ = std::move(error); }

    const std::shared_ptr<OVLocalSearchRequest>& localRequest() const { return localRequest_; }
    void setLocalRequest(std::shared_ptr<OVLocalSearchRequest> request) { localRequest_ = std::move(request); }
    const std::vector<OVPlacemarkResultPtr>& localResults() const { return localResults_; }
    void setLocalResults(std::vector<OVPlacemarkResultPtr> results) { localResults_ = std::move(results); }
    const foundation::ErrorPtr& localError() const { return localError_; }
    void setLocalError(foundation::ErrorPtr error) { localError_ = std::move(error); }

    // Nearby results came and the nearby search did not fail.
    bool hasLocalResults() const { return !localResults_.empty() && !localError_; }
    // Neither search found anything; errors are not considered.
    bool isEmpty() const { return results_.empty() && localResults_.empty(); }
    // The server search failed; a failed nearby search does not count.
    bool isError() const { return error_ != nullptr; }

    std::string description() const override;

private:
    std::string query_;
    std::shared_ptr<OVSearchRequest> request_;
    std::vector<OVDSearchResultDisplayablePtr> results_;
    foundation::ErrorPtr error_;
    std::shared_ptr<OVLocalSearchRequest> localRequest_;
    std::vector<OVPlacemarkResultPtr> localResults_;
    foundation::ErrorPtr localError_;
};
