#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/MapScreen/SearchSheet/OVDSearchCoordinatorMetadataDelegate.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchCombinedResults.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultType.h"
#include "Platform/Foundation/Object.h"
#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Lists/TableViewDataSource.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVDSheetSearchResultsDataSource;
using OVDSheetSearchResultsDataSourcePtr = std::shared_ptr<OVDSheetSearchResultsDataSource>;

// The rows of a results table of the search sheet, in one section:
//   - while every result lies on another floor than the current one, a
//     first row saying that nothing was found on it ("notice row");
//   - category rows: the placemark types of the current floor whose names
//     begin with the query (in name order);
//   - one row per result: the nearby results first, in the order the server
//     gave them, then the server's hits by title, without those the nearby
//     search already listed.
//
// The current floor is the selected map, else the map of the user's
// location. The maps of the application name building and floor of the
// result rows and of the notice row.
//
// The rows are derived when a combined result is set, and again whenever
// what they were derived from changes: the selected map and its
// placemarks, or the map the user is on. The owner reloads its table after
// each change.
//
// Main thread only. Make it with std::make_shared.
class OVDSheetSearchResultsDataSource : public foundation::Object, public ui::TableViewDataSource {
public:
    // Placemarks of the selected map by category name, in input order.
    using PlacemarksByTypeName = std::map<std::string, std::vector<OVPlacemarkPtr>>;
    using Results = std::vector<OVDSearchResultDisplayablePtr>;

    // No results, type OVDSheetSearchResultTypeResult, no application.
    OVDSheetSearchResultsDataSource();
    // Stores the type and a copy of the key. The rows do not depend on the type.
    OVDSheetSearchResultsDataSource(OVDSheetSearchResultType type, const std::shared_ptr<const OVEditorKey>& appKey);

    OVDSheetSearchResultType type() const { return type_; }
    const OVEditorKeyPtr& appKey() const { return appKey_; }

    // ---- Inputs
    // Merges the server's and the nearby search's results into the result
    // rows and derives every other row from them.
    void setCombinedResults(const OVDSheetSearchCombinedResultsPtr& results);
    const OVDSheetSearchCombinedResultsPtr& aggResults() const { return aggResults_; }
    // Stores a copy of the key and groups `placemarks` (the selected map's)
    // by category; the rows are derived again for them.
    void setSelectedMapKey(const std::shared_ptr<const OVEditorKey>& mapKey,
                           const std::optional<std::vector<OVPlacemarkPtr>>& placemarks);
    const OVEditorKeyPtr& selectedMapKey() const { return selectedMapKey_; }
    // Stores a copy of the key; the grouped placemarks stay. A new current
    // floor derives the rows again.
    void setSelectedMapKey(const std::shared_ptr<const OVEditorKey>& mapKey);
    // The first location, or one on another map than the previous one,
    // derives the rows again.
    void setCurrentLocation(OVLocationPtr location);
    const OVLocationPtr& currentLocation() const { return currentLocation_; }
    // The application's maps (none before they are known); fills in the
    // building and floor names of the results and grouped placemarks.
    void setMapsByEditorKey(std::optional<OVMapsByKey> maps);
    const std::optional<OVMapsByKey>& mapsByEditorKey() const { return mapsByEditorKey_; }
    // Named by the notice row in place of the query (an amenity's type name).
    const std::optional<std::string>& noResultsOnFloorOverrideMessage() const { return overrideMessage_; }
    void setNoResultsOnFloorOverrideMessage(std::optional<std::string> message) {
        overrideMessage_ = std::move(message);
    }

    // ---- Derived rows
    bool shouldShowNoResultsOnCurrentFloor() const { return showsNoResultsOnCurrentFloor_; }
    const Results& results() const { return results_; }
    const std::vector<std::string>& matchingTypeNames() const { return matchingTypeNames_; }
    const PlacemarksByTypeName& mapPlacemarksByTypeName() const { return mapPlacemarksByTypeName_; }
    // First and last row of the category rows and of the result rows; none
    // while the list is empty.
    const std::optional<int>& firstTypeNameIndex() const { return firstTypeNameIndex_; }
    const std::optional<int>& lastTypeNameIndex() const { return lastTypeNameIndex_; }
    const std::optional<int>& firstResultIndex() const { return firstResultIndex_; }
    const std::optional<int>& lastResultIndex() const { return lastResultIndex_; }
    bool hasResults() const { return !results_.empty(); }
    bool hasMatchingTypes() const { return !matchingTypeNames_.empty(); }
    const Results& getAllResults() const { return results_; }

    // Back to the rows of no query: no results, no combined result, no
    // notice or category rows. Selected map, placemarks, location and maps stay.
    void clearResults();

    // The identifier of the selected map, else of the location's map.
    std::optional<std::string> currentFloorKeyIdentifier() const;
    // "Building - Floor" of that map of the application, its name alone
    // without a building name; "" for a map that is not known, none without
    // a map or application identifier (each logged).
    std::optional<std::string> buildingFloorTextWithMapKeyIdentifier(const std::optional<std::string>& mapId) const;

    // What a row stands for: the one result of a result row, all grouped
    // placemarks of a category row's category; none for any other row.
    std::optional<Results> resultsAtIndexPath(const ui::IndexPath& indexPath) const;
    // OVDSheetSearchResultTypeCategory for a category row, else
    // OVDSheetSearchResultTypeResult.
    OVDSheetSearchResultType resultTypeAtIndexPath(const ui::IndexPath& indexPath) const;

    // ---- Steps of the derivation
    // The notice row, the map names of the results, the category rows of
    // the combined result's query, then the row ranges.
    void processResults();
    void processResultsForAnyOnCurrentFloor();
    // Building and floor names from the maps, on the placemarks among `items`.
    void populatePlacemarkNamesFor(const Results& items) const;
    // Categories of the current floor whose names begin with `query` (at
    // least three characters), in any letter case.
    std::vector<std::string> categoryTypeNamePrefixMatchingQuery(const std::optional<std::string>& query) const;
    void computeFirstLastIndexes();

    // ---- Table rows
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    static bool isInRange(int row, const std::optional<int>& first, const std::optional<int>& last);
    int noticeRows() const { return showsNoResultsOnCurrentFloor_ ? 1 : 0; }
    bool isNoticeRow(const ui::IndexPath& indexPath) const {
        return showsNoResultsOnCurrentFloor_ && indexPath.row == 0;
    }
    std::vector<OVPlacemarkPtr> placemarksOnCurrentFloor(const std::string& typeName) const;
    ui::TableViewCellPtr noticeCell(ui::TableView& tableView, const ui::IndexPath& indexPath) const;
    OVMapPtr mapForKey(const std::shared_ptr<const OVEditorKey>& mapKey) const;
    void populatePlacemarkNames(OVPlacemark& placemark) const;
    void groupPlacemarks(const std::vector<OVPlacemarkPtr>& placemarks);

    OVDSheetSearchResultType type_ = OVDSheetSearchResultTypeResult;
    OVEditorKeyPtr appKey_;
    OVDSheetSearchCombinedResultsPtr aggResults_;
    OVEditorKeyPtr selectedMapKey_;
    OVLocationPtr currentLocation_;
    std::optional<OVMapsByKey> mapsByEditorKey_;
    std::optional<std::string> overrideMessage_;

    bool showsNoResultsOnCurrentFloor_ = false;
    Results results_;
    std::vector<std::string> matchingTypeNames_;
    PlacemarksByTypeName mapPlacemarksByTypeName_;
    std::optional<int> firstTypeNameIndex_;
    std::optional<int> lastTypeNameIndex_;
    std::optional<int> firstResultIndex_;
    std::optional<int> lastResultIndex_;
};
