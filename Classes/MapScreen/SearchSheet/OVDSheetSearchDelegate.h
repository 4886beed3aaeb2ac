#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultType.h"

#include <vector>

class OVDSheetSearchContainerViewController;

// Hears what the user picks in the search sheet; the map screen adopts it.
// Main thread.
class OVDSheetSearchDelegate {
public:
    virtual ~OVDSheetSearchDelegate() = default;

    // `results` of kind `type`: one chosen result or recent, an amenity's or
    // a category's placemarks, or none when the search text was cleared.
    // The answer is the delegate's own; the sheet does not read it.
    virtual bool sheetSearchDidSelectResults(OVDSheetSearchContainerViewController& sheet,
                                             const std::vector<OVDSearchResultDisplayablePtr>& results,
                                             OVDSheetSearchResultType type) = 0;
};
