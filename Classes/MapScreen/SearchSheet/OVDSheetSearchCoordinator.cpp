#include "Classes/MapScreen/SearchSheet/OVDSheetSearchCoordinator.h"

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
    if (!pageURL || !mapTrail_) mapTrail_.emplace("maps", OVMap::mapListBounds());
    if (auto refused = mapTrail_->admit(OVMap::mapListPageName(pageURL))) {
        reportMaps(&mapsByKey_, refused);
        return;
    }
    auto self = sharedSelf<OVDSheetSearchCoordinator>();
    OVMap::getMapsForApp(
        appKey_, pageURL,
        [self](const std::vector<OVMapPtr>& maps, const std::optional<net::URL>& nextPageURL) {
            const std::size_t room = self->mapTrail_->room();
            const auto tooMany = self->mapTrail_->keep(maps.size());
            for (std::size_t i = 0; i < maps.size() && i < room; ++i)
                if (maps[i] && maps[i]->key()) self->mapsByKey_[maps[i]->key()] = maps[i];
            if (tooMany) self->reportMaps(&self->mapsByKey_, tooMany);
            else if (nextPageURL) self->buildMapNamesByPlacemarkId(nextPageURL);
            else self->reportMaps(&self->mapsByKey_, nullptr);
        },
        [self](const foundation::ErrorPtr& error) { self->reportMaps(nullptr, error); });
}

void OVDSheetSearchCoordinator::reportMaps(const OVMapsByKey* maps, const foundation::ErrorPtr& error) {
    if (auto delegate = metadataDelegate_.lock()) delegate->coordinatorDidFinishPopulatingMaps(*this, maps, error);
}

// MARK: - Queries

void OVDSheetSearchCoordinator::searchFor(const std::string& query, const OVLocationPtr& currentUserLocation,
                                          std::function<void()> completion) {
    foundation::assertMainThread();
    if (!ov_isStringWithAnyText(query)) {
        OVLogWarn("tried to search for a nil or empty string, leaving without making a search request");
        return;
    }
    cancelRunningQuery();
    auto self = sharedSelf<OVDSheetSearchCoordinator>();
    if (currentUserLocation) {
        auto combined = std::make_shared<OVDSheetSearchCombinedResults>(query);
        auto group = foundation::DispatchGroup::create();
        group->enter();
        runningSearch_ =
            performSearchFor(query, [combined, group](const OVSearchRequestPtr& request, const auto& results,
                                                      const foundation::ErrorPtr& error) {
                combined->setRequest(request);
                combined->setResults(results.value_or(std::vector<OVDSearchResultDisplayablePtr>{}));
                combined->setError(error);
                group->leave();
            });
        group->enter();
        runningLocalSearch_ =
            performLocalSearchFor(query, currentUserLocation,
                                  [combined, group](const OVLocalSearchRequestPtr& request, const auto& results,
                                                    const foundation::ErrorPtr& error) {
                                      combined->setLocalRequest(request);
                                      combined->setLocalResults(results.value_or(std::vector<OVPlacemarkResultPtr>{}));
                                      combined->setLocalError(error);
                                      group->leave();
                                  });
        group->notify(foundation::DispatchQueue::main(),
                      [self, combined, completion] { self->reportFinish(combined, completion); });
    } else {
        runningSearch_ =
            performSearchFor(query, [self, query, completion](const OVSearchRequestPtr& request, const auto& results,
                                                              const foundation::ErrorPtr& error) {
                auto combined = std::make_shared<OVDSheetSearchCombinedResults>(
                    query, results.value_or(std::vector<OVDSearchResultDisplayablePtr>{}), error);
                combined->setRequest(request);
                self->reportFinish(combined, completion);
            });
    }
    if (auto delegate = resultsDelegate_.lock()) delegate->coordinatorDidStartForQuery(*this, query);
}

// The replaced query's handlers are never called: it ends without a report.
void OVDSheetSearchCoordinator::cancelRunningQuery() {
    if (auto search = std::exchange(runningSearch_, nullptr)) search->cancel();
    if (auto search = std::exchange(runningLocalSearch_, nullptr)) search->cancel();
}

void OVDSheetSearchCoordinator::reportFinish(const OVDSheetSearchCombinedResultsPtr& results,
                                             const std::function<void()>& completion) {
    if (auto delegate = resultsDelegate_.lock()) delegate->coordinatorDidFinishWithResults(*this, results);
    if (completion) completion();
}

OVSearchPtr OVDSheetSearchCoordinator::performSearchFor(const std::string& query, SearchCompletion completion) {
    foundation::assertMainThread();
    auto request = std::make_shared<OVSearchRequest>(query, appKey_, ServerSearchLimit);
    auto search = OVDSearchFactory::shared()->searchWithRequest(request);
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
            completion(request, response ? response->results() : std::vector<OVPlacemarkResultPtr>{}, nullptr);
        });
    return search;
}
