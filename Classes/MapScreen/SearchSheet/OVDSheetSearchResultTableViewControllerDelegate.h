#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultType.h"

#include <vector>

namespace ui {
class TableViewController;
}

// Hears what the user does in a table of the search sheet; the sheet's
// container adopts it. Main thread.
class OVDSheetSearchResultTableViewControllerDelegate {
public:
    virtual ~OVDSheetSearchResultTableViewControllerDelegate() = default;

    // The user chose `results` (one result for a row) from `controller`.
    virtual void resultsTableViewControllerDidSelectResults(ui::TableViewController& controller,
                                                            const std::vector<OVDSearchResultDisplayablePtr>& results,
                                                            OVDSheetSearchResultType type) = 0;
    virtual void resultsTableViewControllerRetryTapped(ui::TableViewController& controller) = 0;
    virtual void clearSearch() = 0;
};
