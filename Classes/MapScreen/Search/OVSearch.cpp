/*
 * Runs a text search page by page and turns the JSON results into model objects. A start raises
 * generation_, stores the handlers, opens a new trail and sends the first page. Each answer passes
 * through receive, handleResponse and readPage to the completion handler; then the next link is
 * fetched the same way, or the finished handler is called. An error during the search goes through
 * fail, which ends it. Answers and time-outs carry the generation they were made for, and those of
 * an earlier or cancelled start are dropped.
 */
#include "Classes/MapScreen/Search/OVSearch.h"

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestBuilding.h"
#include "Classes/Live/OVTag.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Network/URLError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

using foundation::JSON;

namespace {

constexpr const char* kMissingAppReason = "You must specify a non-nil value for OVSearchRequest.app";

// Without a shared configuration this is false, so hits on unpublished maps are left out.
bool includesUnpublishedMaps() {
    auto config = Orvane::sharedConfig();
    return config && config->includeUnpublishedMaps();
}

// A result whose "is_map_published" is a number (or boolean) that reads as
// false; a missing or other value keeps the result.
bool liesOnUnpublishedMap(const JSON& result) {
    const JSON* published = ovd_valueForKey(result, "is_map_published");
    if (!published || !(published->is_number() || published->is_boolean())) return false;
    return ov_asNumber(*published) == 0.0;
}

// A "next" that names no page: none, null, or empty text.
bool namesNoPage(const JSON* next) {
    return !next || next->is_null() || (next->is_string() && next->get_ref<const std::string&>().empty());
}

// The cast matters because std::isspace is undefined for negative values, which the bytes of
// non-ASCII text have where char is signed.
bool separatesWords(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\\'; }

} // namespace

OVSearch::OVSearch(const OVSearchRequestPtr& request)
    : request_(request), typeClauses_{"kind:placemark", "(kind:assetbeacon AND NOT is_control_tag:true)"} {
    if (!request_ || !request_->app())
        throw foundation::Exception(foundation::InvalidArgumentException, kMissingAppReason);
}

OVSearch::~OVSearch() = default;

// MARK: - The search expression

std::string OVSearch::quotedSearchTerms(const std::string& text) {
    // For example, the text a AND b\c gives "a" "AND" "b" "c": the AND is now a phrase, no longer
    // an operator, and the backslash is gone.
    std::string terms;
    std::size_t i = 0;
    while (i < text.size()) {
        if (separatesWords(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !separatesWords(text[end])) ++end;
        if (!terms.empty()) terms += ' ';
        terms += '"' + text.substr(i, end - i) + '"';
        i = end;
    }
    return terms;
}

std::string OVSearch::queryExpression(const std::vector<std::string>& typeClauses, const std::string& text) {
    return expressionWithTerms(typeClauses, quotedSearchTerms(text));
}

std::string OVSearch::expressionWithTerms(const std::vector<std::string>& typeClauses, const std::string& terms) {
    // With the default clauses and the terms "cafe" the result is (kind:placemark OR
    // (kind:assetbeacon AND NOT is_control_tag:true)) AND "cafe". The outer parentheses make the
    // terms apply to both kinds.
    std::string joined;
    for (const auto& clause : typeClauses) joined += (joined.empty() ? "" : " OR ") + clause;
    return foundation::stringWithFormat("(%@) AND %@", joined, terms);
}

// MARK: - Starting and stopping

void OVSearch::startWithCompletionHandler(CompletionHandler completion) {
    // With no finished handler, the caller gets no signal after the hits of the last page.
    startWithCompletionHandler(std::move(completion), nullptr);
}

void OVSearch::startWithCompletionHandler(CompletionHandler completion, FinishedHandler finished) {
    foundation::assertMainThread();
    if (isSearching() && completion) {
        completion({}, ErrorHelpers::_internalNetworkRequestInProgress());
        return;
    }
    const auto& app = request_->app();
    // The request is shared and mutable, so its application may have been cleared since the
    // constructor checked it. The check stands before the first change of state, so a throw leaves
    // the earlier handlers and generation in place.
    if (!app) throw foundation::Exception(foundation::InvalidArgumentException, kMissingAppReason);
    // Raised before the page goes out, so that an answer or time-out still pending from an earlier
    // start no longer matches.
    const std::uint64_t generation = ++generation_;
    completionHandler_ = std::move(completion);
    finishedHandler_ = std::move(finished);
    trail_.emplace("search results", OVPageTrail::Bounds{kMaximumPages, kMaximumHits, kMaximumDuration});
    // The timer holds the search weakly, so a search that has ended is not kept alive until the
    // time is up.
    const std::weak_ptr<OVSearch> weak = weakSelf<OVSearch>();
    foundation::DispatchQueue::main()->asyncAfter(kMaximumDuration, [weak, generation] {
        if (const auto self = weak.lock()) self->timeOut(generation);
    });

    JSON parameters = JSON::object();
    if (const auto& text = request_->naturalLanguageQuery())
        parameters["q"] = request_->isSearchExpression() ? expressionWithTerms(typeClauses_, *text)
                                                         : queryExpression(typeClauses_, *text);
    const std::int64_t limit = request_->limit();
    warnAboutLimit(limit);
    // A limit of 0 or less sends no page size and leaves the choice to the server.
    if (limit > 0) parameters["page_size"] = limit;
    startRequestWithPath(foundation::stringWithFormat("api/locations/%@/search", OVPathSegment(app->identifier())),
                         parameters.empty() ? nullptr : &parameters);
}

// This only logs. A limit of 500 is still sent as page_size 500, and handleResponse still takes
// 500 as the number asked for.
void OVSearch::warnAboutLimit(std::int64_t limit) const {
    if (limit == 0)
        OVLogWarn("OVSearch limit not set.  Limit results to %d or less for best performance.",
                  static_cast<int>(kRecommendedMaximumLimit));
    else if (limit > kRecommendedMaximumLimit)
        OVLogWarn("Limit OVSearch results to %d or less for best performance.",
                  static_cast<int>(kRecommendedMaximumLimit));
}

void OVSearch::cancel() {
    foundation::assertMainThread();
    // Raised first, so that whatever the operation reports on being cancelled is dropped in
    // receive.
    ++generation_;
    // Locked before cleanUp, which resets the weak pointer and would leave nothing to cancel.
    auto operation = searchOperation_.lock();
    cleanUp();
    if (operation) operation->cancel();
}

void OVSearch::timeOut(std::uint64_t generation) {
    // The timer is not stopped when a search ends. After a normal end the generation can still
    // match, and then the missing completion handler shows that there is nothing left to time out.
    if (generation != generation_ || !completionHandler_) return;
    OVLogError("The search for %@ did not end within %g s",
               foundation::JSON(request_->naturalLanguageQuery().value_or("")), kMaximumDuration);
    // Without this step the cancelled operation's own error could reach the handler in place of
    // the time-out. The handlers stay set until fail has taken its copy.
    ++generation_;
    auto operation = searchOperation_.lock();
    if (operation) operation->cancel();
    fail(OVPageTrail::expire());
}

// generation_ and trail_ are left alone: a caller that must drop a pending answer raises
// generation_ itself.
void OVSearch::cleanUp() {
    searchOperation_.reset();
    completionHandler_ = nullptr;
    finishedHandler_ = nullptr;
    pageInFlight_ = false;
}

// MARK: - Pages

void OVSearch::startRequestWithPath(const std::string& path, const JSON* parameters) {
    // The REST client's completion keeps the search alive until it has run.
    auto self = sharedSelf<OVSearch>();
    const std::uint64_t generation = generation_;
    pageInFlight_ = true;
    // Failures found while sending are delivered from the main queue, so the completion handler
    // does not run inside the call that started the page. They pass through receive, so a cancel
    // made in between drops them too.
    const auto failLater = [self, generation](foundation::ErrorPtr error) {
        foundation::DispatchQueue::main()->async(
            [self, generation, error = std::move(error)] { self->receive(generation, OVResponseObject(), error); });
    };

    auto manager = OVEditorRequestManager::manager();
    if (!manager) {
        OVLogError("OVSearch started before Orvane is configured: there is no request manager");
        failLater(ErrorHelpers::_networkIncompleteDataFound());
        return;
    }
    auto request = manager->GET(path, parameters, OVResponseEncodingAny);
    if (!request) {
        failLater(ErrorHelpers::_networkIncompleteDataFound());
        return;
    }
    // A page is read whole before its hits are counted: one far larger than
    // a page of hits is refused as it arrives.
    OVEditorRequestManager::boundListPage(request);
    // Asked before sending, so that a refused page costs no request. The trail is given the full
    // URL, query included, since the pages of one search can differ in the query alone.
    if (trail_) {
        if (auto refused = trail_->admit(request->url().absoluteString())) {
            failLater(std::move(refused));
            return;
        }
    }
    auto operation = manager->sendRequest(
        request, [self, generation](const OVResponseObject& object, const net::URLResponsePtr&,
                                    const foundation::ErrorPtr& error) { self->receive(generation, object, error); });
    // A cancel or restart from inside sendRequest changes generation_, and an answer that ended
    // the search there clears pageInFlight_. In both cases this operation belongs to nothing that
    // still runs and is not stored.
    if (generation != generation_ || !pageInFlight_) return;
    if (operation) {
        searchOperation_ = operation;
        return;
    }
    // A middleware of the host stopped the request: it will never answer.
    OVLogWarn("The search request to %@ was stopped before it was sent", path);
    // Otherwise pageInFlight_ would stay set, and starts with a completion handler would be
    // refused, until the time-out.
    failLater(ErrorHelpers::_internalNetworkOperationCancelled());
}

void OVSearch::receive(std::uint64_t generation, const OVResponseObject& object, const foundation::ErrorPtr& error) {
    if (generation != generation_) return;
    // Cleared before the handlers run, so that a handler may start the search again without being
    // refused as already in progress.
    pageInFlight_ = false;
    searchOperation_.reset();
    handleResponse(object, error);
}

void OVSearch::handleResponse(const OVResponseObject& object, const foundation::ErrorPtr& error) {
    if (!completionHandler_) return;
    if (error) {
        fail(error);
        return;
    }
    // Two bounds meet here: asked is per page, room is what the trail still allows the whole
    // start. With a limit of 100, a room of 40 and an answer of 130 results, the first 40 are
    // read, the warning tells of 130 against 100, and keep is given 100 rather than 40, so that it
    // can see the hit bound passed.
    const std::int64_t limit = request_->limit();
    const auto asked = static_cast<std::size_t>(limit > 0 ? limit : kRecommendedMaximumLimit);
    const std::size_t room = trail_ ? trail_->room() : asked;
    auto page = readPage(object.json(), std::min(asked, room));
    if (!page) {
        OVLogError("The search answer of the editor service is not a page of results");
        fail(ErrorHelpers::_networkIncompleteDataFound());
        return;
    }
    if (page->resultCount > asked)
        OVLogWarn("The search answer holds %lu results, more than the %lu asked for; the first %lu are kept",
                  static_cast<unsigned long>(page->resultCount), static_cast<unsigned long>(asked),
                  static_cast<unsigned long>(asked));
    // Past the hit bound the hits read within it still reach the caller,
    // before the error.
    const auto tooMany = trail_ ? trail_->keep(std::min(page->resultCount, asked)) : nullptr;

    // Both are copied before the call. The handler may cancel or restart, which replaces
    // completionHandler_ while it is still running, and the saved generation is what reveals this
    // afterwards.
    const std::uint64_t generation = generation_;
    auto completion = completionHandler_;
    completion(page->hits, nullptr);
    // The handler may have cancelled or restarted the search.
    if (generation != generation_ || !completionHandler_) return;
    // Checked before the next link, so that no further page is fetched once the hit bound is
    // passed.
    if (tooMany) {
        fail(tooMany);
        return;
    }
    if (page->next) {
        followNextLink(*page->next);
        return;
    }
    // Copied before cleanUp clears it and called last, so that the handler may start the search
    // again.
    auto finished = finishedHandler_;
    cleanUp();
    if (finished) finished();
}

// Only a page of the editor service itself is fetched; the link carries the
// parameters.
void OVSearch::followNextLink(const JSON& next) {
    auto manager = OVEditorRequestManager::manager();
    if (!manager) {
        OVLogError("OVSearch cannot fetch its next page: there is no request manager");
        fail(ErrorHelpers::_networkIncompleteDataFound());
        return;
    }
    // The link is outside data: the log line and the error show no more of
    // it than a log call shows of a JSON argument.
    const std::string link =
        next.is_string()
            ? foundation::truncatedText(next.get_ref<const std::string&>().substr(0, OVLogJSONDescriptionLength + 1),
                                        OVLogJSONDescriptionLength)
            : foundation::describeJSON(next, OVLogJSONDescriptionLength, OVLogJSONDescriptionDepth);
    auto path = manager->nextPagePath(next);
    if (!path) {
        OVLogError("Refusing to fetch the next search page from %@: not a page of the editor service", link);
        fail(net::makeURLError(net::URLErrorBadServerResponse, link));
        return;
    }
    // generation_ stays the same, so this page still belongs to the running start: it counts in
    // the same trail and falls under the same time-out.
    startRequestWithPath(*path, nullptr);
}

// Forgotten before the handler runs, so that the handler may start the
// search again.
void OVSearch::fail(const foundation::ErrorPtr& error) {
    auto completion = completionHandler_;
    cleanUp();
    if (completion) completion({}, error);
}

std::optional<OVSearch::Page> OVSearch::readPage(const JSON* answer, std::size_t maximumResults) const {
    const auto [results, next] = OVReadResultsPage(answer);
    if (!answer || !answer->is_object() || (results && !results->is_array())) return std::nullopt;
    Page page;
    if (!namesNoPage(next)) page.next = next;
    // An object without "results" is an empty page, not a failure, and its next link is still
    // followed.
    if (!results) return page;
    page.resultCount = results->size();
    std::size_t read = 0;
    for (const JSON& result : *results) {
        // Every result looked at counts, also one that is then left out. With a maximum of 3 and
        // the second result on an unpublished map, at most results 1 and 3 become hits; a fourth
        // is not read in its place.
        if (read++ == maximumResults) break;
        if (!includesUnpublishedMaps() && liesOnUnpublishedMap(result)) continue;
        if (auto object = objectWithJSONResult(result, ovd_stringForKey(result, "kind")))
            page.hits.push_back(std::move(object));
    }
    return page;
}

// MARK: - Conversion

foundation::ObjectPtr OVSearch::objectWithJSONResult(const JSON& result, const std::optional<std::string>& kind) const {
    const auto& app = request_->app();
    if (!result.is_object() || !kind || !app) return nullptr;
    if (*kind == "placemark") {
        // A placemark is built with a key made from its map and this application; when no key
        // results, the hit is dropped.
        auto mapKey = OVEditorKey::keyForMap(ov_identifierText(ovd_valueForKey(result, "map_id")), app->identifier());
        return mapKey ? OVPlacemark::placemarkWithJSON(result, mapKey) : nullptr;
    }
    if (*kind == "assetbeacon") return OVTag::tagWithJSON(result);
    // The default clauses do not ask for maps, so this serves searches whose typeClauses() were
    // changed to include them.
    if (*kind == "map") return OVMap::mapWithJSON(result, app);
    return nullptr;
}
