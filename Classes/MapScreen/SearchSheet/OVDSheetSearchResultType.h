#pragma once

#include <cstdint>

// What a list of the search sheet holds, and what a selection reports.
enum OVDSheetSearchResultType : std::int64_t {
    // A search result row (a single result); also, with no results, the
    // clearing of the search text.
    OVDSheetSearchResultTypeResult = 0,
    // The placemarks of an amenity shortcut.
    OVDSheetSearchResultTypeAmenity = 1,
    // The results of a category (a matching placemark type name).
    OVDSheetSearchResultTypeCategory = 2,
    // A list the map screen gives; its rows report OVDSheetSearchResultTypeResult.
    OVDSheetSearchResultTypeList = 3,
};
