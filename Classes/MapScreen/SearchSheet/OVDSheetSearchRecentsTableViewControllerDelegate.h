#pragma once

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchAmenityItem.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultTableViewControllerDelegate.h"

class OVDSheetSearchRecentsTableViewController;

// Hears the recents table of the search sheet: a chosen recent arrives as a
// result selection (type OVDSheetSearchResultTypeResult), a chosen
// shortcut here. The sheet's container adopts it. Main thread.
class OVDSheetSearchRecentsTableViewControllerDelegate : public OVDSheetSearchResultTableViewControllerDelegate {
public:
    virtual void recentsTableViewControllerDidSelectAmenity(OVDSheetSearchRecentsTableViewController& controller,
                                                            const OVDSheetSearchAmenityItemPtr& amenity) = 0;
};
