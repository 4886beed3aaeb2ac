/*
 * Turns a search request into a GET on the editor service and its JSON answer into one page of
 * placemarks for the handler. The answer passes through requestDidFinish(), responseWithJSON() and
 * finishWithResponse(). Each cancel, and each start that is not refused, takes a new generation
 * number, and an answer carrying an older number is dropped. The stored operation is what marks a
 * search as running, so it is cleared before the handler is called.
 */
#include "Classes/MapScreen/Search/OVLocalSearch.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/MainThread.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using foundation::JSON;

namespace {

// "Incomplete data" (5001) with the reason the request cannot be sent.
foundation::ErrorPtr unusableRequestError(const std::string& reason) {
    JSON userInfo = ErrorHelpers::_networkIncompleteDataFound()->userInfo();
    userInfo[foundation::LocalizedFailureReasonErrorKey] = reason;
    userInfo[OVErrorForDebuggingKey] = 1;
    return ErrorHelpers::ovd_errorWithOrvaneErrorCode(5001, &userInfo);
}

// Only advises in the log and changes no limit. With RecommendedLimit at 20, a limit of 0 gives
// the first message, 21 the second, and 20 neither.
void logLimit(std::int64_t limit) {
    if (limit == 0)
        OVLOG_WITH(OVLogLevelInfo, std::nullopt, nullptr,
                   "OVLocalSearch limit not set.  Limit results to %d or less for best performance.",
                   static_cast<int>(OVLocalSearch::RecommendedLimit));
    else if (limit > OVLocalSearch::RecommendedLimit)
        OVLOG_WITH(OVLogLevelInfo, std::nullopt, nullptr,
                   "Limit OVLocalSearch results to %d or less for best performance.",
                   static_cast<int>(OVLocalSearch::RecommendedLimit));
}

} // namespace

OVLocalSearch::OVLocalSearch(OVLocalSearchRequestPtr request) : request_(std::move(request)) {
    // Logged only; startWithCompletionHandler() makes the same check again and reports it as an
    // error.
    if (auto reason = unusableReason(request_.get())) OVLogError("%@", *reason);
}

OVLocalSearch::~OVLocalSearch() = default;

std::optional<std::string> OVLocalSearch::unusableReason(const OVLocalSearchRequest* request) {
    // The application is checked first and for every search type, because parameters() reads its
    // identifier without a null check. A missing request counts as a missing application.
    if (!request || !request->app()) return "You must specify a non-nil value for OVLocalSearchRequest.app";
    if (request->searchType() != OVLocalSearchTypeLocal) return std::nullopt;
    if (!request->location()) return "You must specify a non-nil value for OVLocalSearchRequest.location";
    if (!request->location()->mapKey())
        return "You must specify a non-nil value for OVLocalSearchRequest.location.mapKey";
    return std::nullopt;
}

JSON OVLocalSearch::parameters(const OVLocalSearchRequest& request) {
    JSON parameters = JSON::object();
    parameters["appid"] = request.app()->identifier();
    if (request.naturalLanguageQuery()) parameters["q"] = *request.naturalLanguageQuery();
    logLimit(request.limit());
    if (request.limit() > 0) parameters["limit"] = request.limit();
    // Only an accessible search asks for accessible travel; "any" covers
    // every route, as in a directions request.
    if (request.transportType() == OVDirectionsTransportTypeAccessible) parameters["transport_type"] = "accessible";
    // A start search may lack a location, so point and map are sent only as a pair. A point at
    // 1.5, 2 goes out as "1.500000,2.000000".
    const auto& location = request.location();
    if (location && location->mapKey()) {
        parameters["point"] = foundation::stringWithFormat("%f,%f", location->point().x, location->point().y);
        parameters["map_id"] = location->mapKey()->identifier();
    }
    return parameters;
}

std::string OVLocalSearch::path(const OVLocalSearchRequest& request) {
    return request.searchType() == OVLocalSearchTypeStart ? "api/search/start" : "api/search/local";
}

OVPlacemarkResponsePtr OVLocalSearch::responseWithJSON(const JSON* json, const std::shared_ptr<const OVEditorKey>& app,
                                                       std::int64_t limit, foundation::ErrorPtr* error) {
    if (!json || !json->is_object()) {
        OVLogError("The nearby search answer of the editor service is not a JSON dictionary");
        if (error) *error = ErrorHelpers::_networkIncompleteDataFound();
        return nullptr;
    }
    // The service should send no more than asked for (the recommended
    // number without a limit); the rest is not read.
    const auto asked = static_cast<std::size_t>(limit > 0 ? limit : OVLocalSearch::RecommendedLimit);
    auto response = OVPlacemarkResponse::placemarkResponseWithJSON(*json, app, asked);
    const auto count = response->offeredRowCount();
    if (count > 0 && (limit <= 0 || count > asked))
        OVLogWarn("OVLocalSearch: the service answered %lu results for a limit of %lld; the first %lu are kept",
                  static_cast<unsigned long>(count), static_cast<long long>(limit),
                  static_cast<unsigned long>(std::min(count, asked)));
    return response;
}

void OVLocalSearch::startWithCompletionHandler(CompletionHandler completion) {
    foundation::assertMainThread();
    if (isSearching()) {
        if (completion) completion(nullptr, ErrorHelpers::_internalNetworkRequestInProgress());
        return;
    }
    // Outdates a failure still queued by an earlier start: if start 3 failed and start 4 follows
    // before that block runs, the handler of start 3 is not called.
    const std::uint64_t generation = ++generation_;
    if (auto reason = unusableReason(request_.get())) {
        failLater(generation, std::move(completion), unusableRequestError(*reason));
        return;
    }
    auto manager = OVEditorRequestManager::manager();
    if (!manager) {
        OVLogError("OVLocalSearch started before Orvane is configured: there is no request manager");
        failLater(generation, std::move(completion), ErrorHelpers::_networkIncompleteDataFound());
        return;
    }
    const JSON query = parameters(*request_);
    auto request = manager->GET(path(*request_), &query);
    // Parsed whole before its results are counted: an answer far larger
    // than a page of places is refused as it arrives.
    OVEditorRequestManager::boundListPage(request);

    // Stored before sending, because the manager may answer inside sendRequest() and
    // finishWithResponse() takes the handler from here.
    completionHandler_ = std::move(completion);
    // The completion keeps the search alive until it has run.
    auto self = sharedSelf<OVLocalSearch>();
    auto operation =
        manager->sendRequest(request, [self, generation](const OVResponseObject& object, const net::URLResponsePtr&,
                                                         const foundation::ErrorPtr& error) {
            self->requestDidFinish(generation, object, error);
        });
    // The manager answers a request it cannot send at once (no operation
    // then), and one that a middleware stopped never.
    if (generation_ != generation || !completionHandler_) return;
    // Reached only while this start still awaits its answer. Storing the operation after the
    // answer had come would leave isSearching() true and refuse later starts until a cancel().
    if (operation) searchOperation_ = std::move(operation);
    else completionHandler_ = nullptr;
}

// Nothing was sent: the handler hears the failure on the main queue, as it
// hears every answer, unless the search is cancelled or started again first.
void OVLocalSearch::failLater(std::uint64_t generation, CompletionHandler completion, foundation::ErrorPtr error) {
    if (!completion) return;
    // The block holds the search, so it lives until the block has run, and the generation is
    // compared then, not when the failure is queued.
    foundation::DispatchQueue::main()->async(
        [self = sharedSelf<OVLocalSearch>(), generation, completion = std::move(completion), error = std::move(error)] {
            if (self->generation_ == generation) completion(nullptr, error);
        });
}

void OVLocalSearch::cancel() {
    foundation::assertMainThread();
    // Counted up before the operation is cancelled, so that an answer the cancelling brings, at
    // once or later, is already outdated. This also silences a failure queued by failLater().
    ++generation_;
    // Taken out first, since the cleanup clears the member and the operation is still needed for
    // the cancel below.
    auto operation = std::move(searchOperation_);
    cleanupRequestOperation();
    if (operation) operation->cancel();
}

void OVLocalSearch::requestDidFinish(std::uint64_t generation, const OVResponseObject& object,
                                     const foundation::ErrorPtr& error) {
    if (generation != generation_) return;
    if (error) {
        finishWithResponse(nullptr, error);
        return;
    }
    foundation::ErrorPtr readError;
    // Nothing is sent without a request, so request_ is not null here.
    auto response = responseWithJSON(object.json(), request_->app(), request_->limit(), &readError);
    finishWithResponse(response, readError);
}

void OVLocalSearch::finishWithResponse(const OVPlacemarkResponsePtr& response, const foundation::ErrorPtr& error) {
    // Forgotten before the handler runs, so that the handler may start the
    // search again.
    auto completion = std::move(completionHandler_);
    // Clears the operation too, which makes isSearching() false; otherwise a start from inside the
    // handler would be refused.
    cleanupRequestOperation();
    if (completion) completion(response, error);
}

// Only forgets; it neither cancels the operation nor changes the generation. The handler is nulled
// explicitly because a moved-from std::function has an unspecified value, and
// startWithCompletionHandler() tests it after sending.
void OVLocalSearch::cleanupRequestOperation() {
    searchOperation_ = nullptr;
    completionHandler_ = nullptr;
}
