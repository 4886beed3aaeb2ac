#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/MapScreen/Search/OVLocalSearch.h"
#include "Classes/MapScreen/Search/OVLocalSearchRequest.h"
#include "Classes/MapScreen/Search/OVSearch.h"
#include "Classes/MapScreen/Search/OVSearchRequest.h"
#include "Classes/MapScreen/SearchSheet/OVDSearchCoordinatorMetadataDelegate.h"
#include "Classes/MapScreen/SearchSheet/OVDSearchCoordinatorResultsDelegate.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Network/URL.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVDSheetSearchCoordinator;
using OVDSheetSearchCoordinatorPtr = std::shared_ptr<OVDSheetSearchCoordinator>;

// Runs every query of the search sheet: the server text search of the
// application and, when the user's position is known, the nearby search
// around it, joined into one combined result for the results delegate.
// Also fetches the application's maps once, so that result rows can name
// their building and floor. Make it with std::make_shared; main thread only.
//
// For each query the results delegate hears its start (inside the call,
// after the searches were sent) and then, later on the main queue, exactly
// one finish with the query's combined result, followed by the caller's
// completion. A newer query replaces the one still running: that one's
// searches are cancelled, and it finishes as cancelled, without results and
// with error 8005 "Operation cancelled" as its server error (and nearby
// error, when it searched nearby), after the newer query's start. A running
// search or map fetch keeps the coordinator alive until it has ended.
//
// The map fetch reads at most OVMap's bounds of the map list (pages, maps,
// time) and no page twice; passing one ends it with the maps read within
// the bound and the error.
class OVDSheetSearchCoordinator : public foundation::Object {
public:
    // The page size of the server search.
    static constexpr std::int64_t ServerSearchLimit = 200;

    using SearchCompletion = std::function<void(
        const OVSearchRequestPtr& request, const std::optional<std::vector<OVDSearchResultDisplayablePtr>>& results,
        const foundation::ErrorPtr& error)>;
    using LocalSearchCompletion = std::function<void(const OVLocalSearchRequestPtr& request,
                                                     const std::optional<std::vector<OVPlacemarkResultPtr>>& results,
                                                     const foundation::ErrorPtr& error)>;

    // Stores a copy of the application's key; starts nothing.
    explicit OVDSheetSearchCoordinator(const std::shared_ptr<const OVEditorKey>& appKey);

    // Fetches the application's maps page by page, then tells the metadata
    // delegate. Called once, after creation.
    void startFetchingMapsByKey();
    // Fetches the page `pageURL` of maps (none: the first) and the pages
    // after it.
    void buildMapNamesByPlacemarkId(const std::optional<net::URL>& pageURL);

    // Runs one query (see the class comment), cancelling the one it
    // replaces. Text without a character other than blanks and line breaks
    // sends nothing, reports nothing and drops the completion.
    void searchFor(const std::string& query, const OVLocationPtr& currentUserLocation,
                   std::function<void()> completion = nullptr);
    // The server search alone: its pages' placemarks and tags (maps are
    // dropped); on a failed page none of them, only the error; past one of
    // the search's bounds those read within it and the error. Calls
    // `completion` once, unless the returned search is cancelled first.
    OVSearchPtr performSearchFor(const std::string& query, SearchCompletion completion);
    // The nearby search alone, around `location`: the first
    // kSheetSearchMaxLocalSearchResultsCount results of its answer. Calls
    // `completion` once, also for a location it cannot search around (with
    // the error), unless the returned search is cancelled first.
    OVLocalSearchPtr performLocalSearchFor(const std::string& query, const OVLocationPtr& location,
                                           LocalSearchCompletion completion);

    const std::weak_ptr<OVDSearchCoordinatorResultsDelegate>& resultsDelegate() const { return resultsDelegate_; }
    void setResultsDelegate(std::weak_ptr<OVDSearchCoordinatorResultsDelegate> delegate) {
        resultsDelegate_ = std::move(delegate);
    }
    const std::weak_ptr<OVDSearchCoordinatorMetadataDelegate>& metadataDelegate() const { return metadataDelegate_; }
    void setMetadataDelegate(std::weak_ptr<OVDSearchCoordinatorMetadataDelegate> delegate) {
        metadataDelegate_ = std::move(delegate);
    }
    // The combined result the running query finishes with (none while no
    // query runs): a results delegate that takes it at the query's start
    // knows that query's finish by it. A replaced query finishes with
    // another.
    OVDSheetSearchCombinedResultsPtr runningResults() const { return runningQuery_ ? runningQuery_->results : nullptr; }
    // Filled by the map fetch and never emptied.
    const OVMapsByKey& mapsByKey() const { return mapsByKey_; }
    const OVEditorKeyPtr& appKey() const { return appKey_; }

private:
    // One query from its start to its finish report.
    struct Query {
        OVDSheetSearchCombinedResultsPtr results;
        std::function<void()> completion;
        OVSearchPtr search;
        OVLocalSearchPtr localSearch;
        bool finished = false;
    };
    using QueryPtr = std::shared_ptr<Query>;

    // The finish report of `query` and its completion, unless it finished.
    void finish(const QueryPtr& query);
    void reportMaps(const OVMapsByKey* maps, const foundation::ErrorPtr& error);
    // Cancels the running query's searches; it finishes one main-queue turn
    // later, as cancelled.
    void cancelRunningQuery();

    std::weak_ptr<OVDSearchCoordinatorResultsDelegate> resultsDelegate_;
    std::weak_ptr<OVDSearchCoordinatorMetadataDelegate> metadataDelegate_;
    OVMapsByKey mapsByKey_;
    OVEditorKeyPtr appKey_;
    // The latest query, until it finished or was replaced.
    QueryPtr runningQuery_;
    // The map list read so far.
    std::optional<OVPageTrail> mapTrail_;
};
