/*
 * Collects an application's maps page by page and runs the text queries, each made of a server
 * search and, when a location is known, a nearby search. Both searches of a query write into one
 * combined result, and finish() hands it to the results delegate once they have answered. A new
 * query first cancels the running one, which still gets its own finish, carrying a cancellation
 * error. The handlers hold the coordinator strongly, so it outlives its requests, and it must
 * itself be owned by a shared pointer.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchCoordinator.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/MapScreen/Search/OVDSearchFactory.h"
#include "Classes/MapScreen/Search/OVSearchResultKind.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/MainThread.h"

#include <algorithm>
#include <utility>

OVDSheetSearchCoordinator::OVDSheetSearchCoordinator(const std::shared_ptr<const OVEditorKey>& appKey)
    : appKey_(appKey ? appKey->copy() : nullptr) {}

// MARK: - Maps

void OVDSheetSearchCoordinator::startFetchingMapsByKey() { buildMapNamesByPlacemarkId(std::nullopt); }

void OVDSheetSearchCoordinator::buildMapNamesByPlacemarkId(const std::optional<net::URL>& pageURL) {
    foundation::assertMainThread();
    // No page URL means the first page and starts a fresh trail. Later pages continue the same
    // one, so its bounds cover the whole listing and not a single page.
    if (!pageURL || !mapTrail_) mapTrail_.emplace("maps", OVMap::mapListBounds());
    if (auto refused = mapTrail_->admit(OVMap::mapListPageName(pageURL))) {
        // A refused page ends the listing, but the maps found so far are still reported with the
        // error.
        reportMaps(&mapsByKey_, refused);
        return;
    }
    auto self = sharedSelf<OVDSheetSearchCoordinator>();
    OVMap::getMapsForApp(
        appKey_, pageURL,
        [self](const std::vector<OVMapPtr>& maps, const std::optional<net::URL>& nextPageURL) {
            // Read before keep() is told of this page, so that the loop is limited by the room
            // left before it. With room for 30 and a page of 50, the first 30 entries are looked
            // at.
            const std::size_t room = self->mapTrail_->room();
            const auto tooMany = self->mapTrail_->keep(maps.size());
            // Entries without a map or key are skipped but still use up room. A key seen before
            // takes the newer map.
            for (std::size_t i = 0; i < maps.size() && i < room; ++i)
                if (maps[i] && maps[i]->key()) self->mapsByKey_[maps[i]->key()] = maps[i];
            // The bound comes before the next page: when it is passed, the listing ends here even
            // if more pages follow.
            if (tooMany) self->reportMaps(&self->mapsByKey_, tooMany);
            else if (nextPageURL) self->buildMapNamesByPlacemarkId(nextPageURL);
            else self->reportMaps(&self->mapsByKey_, nullptr);
        },
        [self](const foundation::ErrorPtr& error) { self->reportMaps(nullptr, error); });
}

// maps is null only when a page failed to load. It points at the coordinator's own table, so a
// receiver that wants to keep the maps must copy them.
void OVDSheetSearchCoordinator::reportMaps(const OVMapsByKey* maps, const foundation::ErrorPtr& error) {
    if (auto delegate = metadataDelegate_.lock()) delegate->coordinatorDidFinishPopulatingMaps(*this, maps, error);
}

// MARK: - Queries

void OVDSheetSearchCoordinator::searchFor(const std::string& query, const OVLocationPtr& currentUserLocation,
                                          std::function<void()> completion) {
    foundation::assertMainThread();
    // This return comes before the cancellation, so a running query goes on, and completion is not
    // called.
    if (!ov_isStringWithAnyText(query)) {
        OVLogWarn("tried to search for a nil or empty string, leaving without making a search request");
        return;
    }
    cancelRunningQuery();
    auto self = sharedSelf<OVDSheetSearchCoordinator>();
    auto running = std::make_shared<Query>();
    running->results = std::make_shared<OVDSheetSearchCombinedResults>(query);
    running->completion = std::move(completion);
    // Set before either search starts, so that finish() can recognise the query as the current
    // one.
    runningQuery_ = running;
    // The handlers hold this object and not running->results, because a cancellation swaps that
    // field for a new object. Late answers then land in the abandoned one and reach nobody.
    const auto combined = running->results;
    if (currentUserLocation) {
        auto group = foundation::DispatchGroup::create();
        // Each enter() comes before its search starts, so an answer given at once still finds its
        // count to leave. The two answers may come in either order.
        group->enter();
        running->search =
            performSearchFor(query, [combined, group](const OVSearchRequestPtr& request, const auto& results,
                                                      const foundation::ErrorPtr& error) {
                combined->setRequest(request);
                combined->setResults(results.value_or(std::vector<OVDSearchResultDisplayablePtr>{}));
                combined->setError(error);
                group->leave();
            });
        group->enter();
        running->localSearch =
            performLocalSearchFor(query, currentUserLocation,
                                  [combined, group](const OVLocalSearchRequestPtr& request, const auto& results,
                                                    const foundation::ErrorPtr& error) {
                                      combined->setLocalRequest(request);
                                      combined->setLocalResults(results.value_or(std::vector<OVPlacemarkResultPtr>{}));
                                      combined->setLocalError(error);
                                      group->leave();
                                  });
        // Runs on the main queue after both searches have left the group. For a replaced query it
        // can come after the cancellation, and finish() then ignores it.
        group->notify(foundation::DispatchQueue::main(), [self, running] { self->finish(running); });
    } else {
        // Without a location there is nothing to wait for, so the server's answer finishes the
        // query directly and the nearby part stays empty.
        running->search =
            performSearchFor(query, [self, running, combined](const OVSearchRequestPtr& request, const auto& results,
                                                              const foundation::ErrorPtr& error) {
                combined->setRequest(request);
                combined->setResults(results.value_or(std::vector<OVDSearchResultDisplayablePtr>{}));
                combined->setError(error);
                self->finish(running);
            });
    }
    if (auto delegate = resultsDelegate_.lock()) delegate->coordinatorDidStartForQuery(*this, query);
}

// The replaced query's answers are dropped: it ends with the cancellation
// alone, so that none of its results is taken for the newer query's.
void OVDSheetSearchCoordinator::cancelRunningQuery() {
    const auto replaced = std::exchange(runningQuery_, nullptr);
    if (!replaced) return;
    const auto cancelled = ErrorHelpers::_internalNetworkOperationCancelled();
    // A new object for the same text, so that hits already written by one of the searches are not
    // reported along with the cancellation.
    auto results = std::make_shared<OVDSheetSearchCombinedResults>(replaced->results->query());
    results->setError(cancelled);
    if (const auto search = std::exchange(replaced->search, nullptr)) {
        search->cancel();
        results->setRequest(search->request());
    }
    // Absent when the query had no location; the nearby error then stays unset, as that search
    // never ran.
    if (const auto search = std::exchange(replaced->localSearch, nullptr)) {
        search->cancel();
        results->setLocalRequest(search->request());
        results->setLocalError(cancelled);
    }
    replaced->results = std::move(results);
    // Queued, not called, so the delegate is not entered in the middle of searchFor(). After "ca"
    // and then "cat", it hears the start of "cat" before the cancelled end of "ca", and has to
    // tell them apart by the query.
    foundation::DispatchQueue::main()->async(
        [self = sharedSelf<OVDSheetSearchCoordinator>(), replaced] { self->finish(replaced); });
}

void OVDSheetSearchCoordinator::finish(const QueryPtr& query) {
    // A replaced query can get here twice, from its cancellation and from its own searches. The
    // first call wins, so the delegate and the completion hear of each query at most once.
    if (std::exchange(query->finished, true)) return;
    // A replaced query finishes while a newer one may be running, which must not be cleared.
    if (runningQuery_ == query) runningQuery_ = nullptr;
    // The server handler can hold the query, and the query holds the search; letting go here keeps
    // them from holding each other alive.
    query->search = nullptr;
    query->localSearch = nullptr;
    if (auto delegate = resultsDelegate_.lock()) delegate->coordinatorDidFinishWithResults(*this, query->results);
    // By now the query is no longer the current one, so the delegate or the completion may start
    // another search from within its call.
    if (const auto completion = std::exchange(query->completion, nullptr)) completion();
}

OVSearchPtr OVDSheetSearchCoordinator::performSearchFor(const std::string& query, SearchCompletion completion) {
    foundation::assertMainThread();
    auto request = std::make_shared<OVSearchRequest>(query, appKey_, ServerSearchLimit);
    auto search = OVDSearchFactory::shared()->searchWithRequest(request);
    // Shared by both handlers: the first adds each page's hits, the second hands over the whole
    // list at the end. Pages giving 20 and 5 displayable hits arrive as one list of 25, and
    // nothing is passed on in between.
    auto hits = std::make_shared<std::vector<OVDSearchResultDisplayablePtr>>();
    OVLogInfo("starting search request");
    search->startWithCompletionHandler(
        [request, hits, completion](const OVSearch::Hits& page, const foundation::ErrorPtr& error) {
            if (error) {
                OVLogError("search coordinator got error:\n%@", error->localizedDescription());
                // A search stopped at a bound gives the hits read within it
                // with the error; a failed page gives none.
                completion(request, OVPageTrail::isBound(error) ? std::optional(*hits) : std::nullopt, error);
                return;
            }
            const auto results = displayableSearchHits(page);
            hits->insert(hits->end(), results.begin(), results.end());
        },
        [request, hits, completion] { completion(request, *hits, nullptr); });
    // Returned so that the query can cancel it.
    return search;
}

OVLocalSearchPtr OVDSheetSearchCoordinator::performLocalSearchFor(const std::string& query,
                                                                  const OVLocationPtr& location,
                                                                  LocalSearchCompletion completion) {
    foundation::assertMainThread();
    auto request = std::make_shared<OVLocalSearchRequest>(appKey_, query, location);
    request->setLimit(kSheetSearchMaxLocalSearchResultsCount);
    auto search = std::make_shared<OVLocalSearch>(request);
    OVLogInfo("LOCAL search starting");
    // A request the nearby search cannot run (a location without a map key)
    // fails through this handler too, so the query still finishes.
    search->startWithCompletionHandler(
        [request, completion](const OVPlacemarkResponsePtr& response, const foundation::ErrorPtr& error) {
            OVLogInfo("LOCAL search finished");
            if (error) {
                OVLogError("local search encountered error:\n%@", error->localizedDescription());
                completion(request, std::nullopt, error);
                return;
            }
            // A missing response without an error counts as a search that found nothing. A failure
            // passes no list at all, which searchFor() turns into an empty one beside the error.
            completion(request, response ? response->results() : std::vector<OVPlacemarkResultPtr>{}, nullptr);
        });
    return search;
}
