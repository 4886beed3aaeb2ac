#pragma once

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchCombinedResults.h"

#include <string>

class OVDSheetSearchCoordinator;

// Hears of each query the search coordinator runs: its start, before any of
// its results, and then exactly one finish with the query's combined result.
// Called on the main thread.
class OVDSearchCoordinatorResultsDelegate {
public:
    virtual ~OVDSearchCoordinatorResultsDelegate() = default;

    virtual void coordinatorDidStartForQuery(OVDSheetSearchCoordinator& coordinator, const std::string& query) = 0;
    virtual void coordinatorDidFinishWithResults(OVDSheetSearchCoordinator& coordinator,
                                                 const OVDSheetSearchCombinedResultsPtr& results) = 0;
};
