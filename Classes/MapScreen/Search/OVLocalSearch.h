#pragma once

#include "Classes/Core/Model/OVPlacemarkResponse.h"
#include "Classes/MapScreen/Search/OVLocalSearchRequest.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class OVLocalSearch;
using OVLocalSearchPtr = std::shared_ptr<OVLocalSearch>;

// One nearby search of a location's placemarks on the editor service: the
// first page of the answer, placemarks with their distance and travel time
// and the request for the next page (which this search does not follow).
// A start search (search type 0) asks "api/search/start", any other type
// "api/search/local" around the request's point. Make it with
// std::make_shared; main thread only.
class OVLocalSearch : public foundation::Object {
public:
    using CompletionHandler =
        std::function<void(const OVPlacemarkResponsePtr& response, const foundation::ErrorPtr& error)>;
    // The limit the service answers best within.
    static constexpr std::int64_t RecommendedLimit = 20;

    // A search of any request. A request it cannot run (no application, or
    // for a local search no location or no map key) is logged here and
    // fails every start through the handler (see unusableReason()).
    explicit OVLocalSearch(OVLocalSearchRequestPtr request);
    ~OVLocalSearch() override;

    // Sends the request. The handler is called exactly once, on the main
    // queue, with the response or an error; only a start while searching is
    // refused at once, inside this call, with error 8006 (the search in
    // flight goes on). A request that cannot run, or a start before the kit
    // is configured, sends nothing and fails with error 5001 one main-queue
    // turn later; the error's failure reason says why. Of an answer with
    // more results than the limit (RecommendedLimit without one) the first
    // are kept, with a warning, and the rest are not read; an answer longer
    // than OVEditorRequestManager::kMaximumListPageBytes fails with
    // NSURLErrorDomain -1103 before it is parsed.
    void startWithCompletionHandler(CompletionHandler completion);
    // Cancels the request in flight and forgets it and its handler, which
    // is then never called.
    void cancel();
    // From a start that sent the request until its handler ran or cancel().
    bool isSearching() const { return searchOperation_ != nullptr; }

    const OVLocalSearchRequestPtr& request() const { return request_; }
    const OVSessionOperationPtr& searchOperation() const { return searchOperation_; }
    const CompletionHandler& completionHandler() const { return completionHandler_; }

    // Why the request cannot run (the line logged for it), or none.
    static std::optional<std::string> unusableReason(const OVLocalSearchRequest* request);
    // The query parameters of a usable request.
    static foundation::JSON parameters(const OVLocalSearchRequest& request);
    // "api/search/start" for search type 0, else "api/search/local".
    static std::string path(const OVLocalSearchRequest& request);
    // The page of an answer, read for the request of application `app` with
    // `limit`; an answer that is not a JSON dictionary is error 5001.
    static OVPlacemarkResponsePtr responseWithJSON(const foundation::JSON* json,
                                                   const std::shared_ptr<const OVEditorKey>& app, std::int64_t limit,
                                                   foundation::ErrorPtr* error);

protected:
    // Calls the handler (if any) once, then forgets the operation and it.
    void finishWithResponse(const OVPlacemarkResponsePtr& response, const foundation::ErrorPtr& error);
    void cleanupRequestOperation();

private:
    // Delivers the answer of the start numbered `generation`, unless a
    // cancel or a later start came in between.
    void requestDidFinish(std::uint64_t generation, const OVResponseObject& object, const foundation::ErrorPtr& error);
    void failLater(std::uint64_t generation, CompletionHandler completion, foundation::ErrorPtr error);

    OVLocalSearchRequestPtr request_;
    OVSessionOperationPtr searchOperation_;
    CompletionHandler completionHandler_;
    // Counts starts and cancels, so that each answer knows whether it is
    // still the current one.
    std::uint64_t generation_ = 0;
};
