/*
 * Loads placemarks from the editor service, one query per start, and hands the caller a parsed
 * response or an error. A start builds a GET from the page link, the identifier, or the map and
 * filters, and sends it through the shared request manager. The answer comes back to finish, which
 * drops it unless its generation number is still the current one. The stored operation marks a
 * search in flight, and cancel shares the same counter to invalidate an outstanding answer. No
 * lock guards this state, so starts, cancels and answers belong on the main thread.
 */
#include "Classes/Core/Model/OVPlacemarkRequest.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVPlacemarkResponse.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestBuilding.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Network/URLError.h"

#include <nlohmann/json.hpp>

#include <limits>

using foundation::JSON;

namespace {

constexpr const char* kMissingAppReason = "You must specify a non-nil value for OVPlacemarkRequest.app";

// A failure found before anything was sent: nothing is in flight, so the
// handler is called on the main queue as it stands.
void failLater(OVPlacemarkRequest::CompletionHandler completion, foundation::ErrorPtr error) {
    if (!completion) return;
    // Queued even when already on the main thread, so the handler runs only after the start that
    // failed has returned.
    foundation::DispatchQueue::main()->async(
        [completion = std::move(completion), error = std::move(error)] { completion(nullptr, error); });
}

} // namespace

OVPlacemarkRequest::OVPlacemarkRequest() = default;

OVPlacemarkRequest::OVPlacemarkRequest(const std::shared_ptr<const OVEditorKey>& app,
                                       std::optional<std::string> placemarkIdentifier,
                                       const std::shared_ptr<const OVEditorKey>& mapKey)
    : identifier_(std::move(placemarkIdentifier)) {
    setApp(app);
    setMapKey(mapKey);
}

OVPlacemarkRequest::~OVPlacemarkRequest() = default;

// Keeps a copy instead of the caller's object; null clears the key, and the next start then
// throws.
void OVPlacemarkRequest::setApp(const std::shared_ptr<const OVEditorKey>& app) { app_ = app ? app->copy() : nullptr; }

void OVPlacemarkRequest::setMapKey(const std::shared_ptr<const OVEditorKey>& mapKey) {
    mapKey_ = mapKey ? mapKey->copy() : nullptr;
}

void OVPlacemarkRequest::setFilter(const OVQueryFilterPtr& filter) {
    filters_.clear();
    if (filter) filters_.push_back(filter);
}

void OVPlacemarkRequest::startWithCompletionHandler(CompletionHandler completion) {
    if (isSearching()) {
        if (completion) completion(nullptr, ErrorHelpers::_internalNetworkRequestInProgress());
        return;
    }
    if (!app_) throw foundation::Exception(foundation::InvalidArgumentException, kMissingAppReason);
    // The completion keeps the request alive until it has run.
    auto self = sharedSelf<OVPlacemarkRequest>();

    // Ties the answer to this start. If this start takes number 1 and a cancel raises the counter
    // to 2, a late answer still carries 1 and finish ignores it.
    const std::uint64_t generation = ++generation_;
    auto manager = OVEditorRequestManager::manager();
    if (!manager) {
        OVLogError("OVPlacemarkRequest started before Orvane is configured: there is no request manager");
        failLater(std::move(completion), ErrorHelpers::_networkIncompleteDataFound());
        return;
    }

    auto request = urlRequest(*manager);
    // A page is parsed whole before its rows are counted: one far larger
    // than a page of placemarks is refused as it arrives.
    OVEditorRequestManager::boundListPage(request);
    // Only a page link is refused here; an empty request without one still goes to sendRequest,
    // which reports the failure through finish.
    if (!request && pageURL_) {
        // Only a page of the editor service itself is loaded.
        OVLogError("Refusing to load placemarks from %@: not a page of the editor service", pageURL_->absoluteString());
        failLater(std::move(completion), net::makeURLError(net::URLErrorBadServerResponse, pageURL_->absoluteString()));
        return;
    }

    // Must be stored before sendRequest, because the manager may answer inside that call and
    // finish takes the handler from this member.
    completionHandler_ = std::move(completion);
    // Captured for the answer, so a setApp call while the query is in flight does not change the
    // key the response is built with.
    std::shared_ptr<const OVEditorKey> app = app_->copy();
    auto operation = manager->sendRequest(
        request,
        [self, generation, app](const OVResponseObject& object, const net::URLResponsePtr&,
                                const foundation::ErrorPtr& error) { self->finish(generation, app, object, error); });
    // The manager answers a request it cannot send at once (no operation
    // then), and one that a middleware stopped never.
    if (generation_ != generation || !completionHandler_) return;
    if (operation) requestOperation_ = std::move(operation);
    else completionHandler_ = nullptr;
}

std::optional<net::URLRequest> OVPlacemarkRequest::urlRequest(const OVEditorRequestManager& manager) const {
    // The page link takes precedence over the identifier, and the identifier over map and filters.
    if (pageURL_) {
        // The link carries the parameters.
        auto path = manager.nextPagePath(JSON(pageURL_->absoluteString()));
        return path ? manager.GET(*path, nullptr) : std::nullopt;
    }
    const std::string path =
        foundation::stringWithFormat("api/locations/%@/placemarks", OVPathSegment(app_ ? app_->identifier() : ""));
    if (identifier_) return manager.GET(path + "/" + OVPathSegment(*identifier_), nullptr);
    JSON parameters = JSON::object();
    // Written before the filters because assigning an existing key replaces its value: with map
    // "A" and a filter on field "map" with value "B", only "B" is sent.
    if (mapKey_) parameters["map"] = mapKey_->identifier();
    for (const auto& filter : filters_)
        if (filter) parameters[filter->field()] = filter->value();
    return manager.GET(path, &parameters);
}

std::optional<std::string> OVPlacemarkRequest::pageAddress() const {
    const auto manager = OVEditorRequestManager::manager();
    // Needs an application key even for a page link, as a start does, but returns none where the
    // start would throw.
    const auto request = manager && app_ ? urlRequest(*manager) : std::nullopt;
    if (!request) return std::nullopt;
    return request->url().absoluteString();
}

void OVPlacemarkRequest::cancel() {
    // The counter is raised and both members are emptied before the operation is cancelled, so a
    // completion that the cancellation triggers at once finds an old generation and is dropped.
    ++generation_;
    auto operation = std::move(requestOperation_);
    requestOperation_ = nullptr;
    completionHandler_ = nullptr;
    if (operation) operation->cancel();
}

void OVPlacemarkRequest::finish(std::uint64_t generation, const std::shared_ptr<const OVEditorKey>& app,
                                const OVResponseObject& object, const foundation::ErrorPtr& error) {
    if (generation != generation_) return;
    // Forgotten before the handler runs, so that the handler may start the
    // request again.
    auto completion = std::move(completionHandler_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly;
    // startWithCompletionHandler tests this member after sendRequest returns.
    completionHandler_ = nullptr;
    requestOperation_ = nullptr;
    if (!completion) return;
    if (error) {
        completion(nullptr, error);
        return;
    }
    const JSON* json = object.json();
    if (!json || !json->is_object()) {
        OVLogError("The placemarks answer of the editor service is not a JSON dictionary");
        completion(nullptr, ErrorHelpers::_networkIncompleteDataFound());
        return;
    }
    // Without a maximum the largest size_t is passed, which leaves the number of rows read
    // effectively unlimited.
    completion(OVPlacemarkResponse::placemarkResponseWithJSON(
                   *json, app, maximumResults_.value_or(std::numeric_limits<std::size_t>::max())),
               nullptr);
}
