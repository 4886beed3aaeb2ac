#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/MapScreen/Base/OVDCurrentLocationable.h"
#include "Classes/MapScreen/SearchSheet/OVDSearchCoordinatorMetadataDelegate.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchDelegate.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentsTableViewControllerDelegate.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultTableViewControllerDelegate.h"
#include "Platform/UI/Controllers/SearchBarDelegate.h"
#include "Platform/UI/Views/TraitCollection.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVDSheetSearchCoordinator;
class OVDSheetSearchRecentsTableViewController;
class OVDSheetSearchResultsTableViewController;
class OVPlacemark;
namespace ui {
class SearchBar;
class TableViewController;
} // namespace ui
using OVPlacemarkPtr = std::shared_ptr<OVPlacemark>;

// The map screen's search sheet: a search bar on top and, under it, one
// table at a time: the recents with the amenity shortcuts while the field
// is empty, the live results while the user types, or a list pushed for a
// chosen amenity, a chosen category or a list the map screen gives (list
// mode). Each keystroke goes to the search coordinator, which feeds the
// live results table; what the user picks goes to the delegate.
//
// Create with create(). Main thread only.
class OVDSheetSearchContainerViewController : public OVDBottomSheetAbstractController,
                                              public ui::SearchBarDelegate,
                                              public OVDSheetSearchRecentsTableViewControllerDelegate,
                                              public OVDSearchCoordinatorMetadataDelegate,
                                              public OVDCurrentLocationable {
public:
    static constexpr double CompactMinimumHeight = 74;
    static constexpr double RegularMinimumHeight = 150;

    // The sheet of application `appKey` over the map `selectedMap`, its
    // tables made and the fetch of the application's maps started.
    static std::shared_ptr<OVDSheetSearchContainerViewController>
    create(const std::shared_ptr<const OVEditorKey>& appKey, const std::shared_ptr<const OVEditorKey>& selectedMap);

    // 150 when both size classes are regular, else 74.
    static double minimumHeightForTraitCollection(const ui::TraitCollection& traits);
    double dockedMapControlsInset(const ui::TraitCollection& traits) const override {
        return minimumHeightForTraitCollection(traits);
    }

    std::weak_ptr<OVDSheetSearchDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDSheetSearchDelegate> delegate) { delegate_ = std::move(delegate); }
    // Once the view is loaded.
    std::shared_ptr<ui::SearchBar> searchBar() const { return searchBar_.lock(); }
    const std::shared_ptr<OVDSheetSearchResultsTableViewController>& resultsTableViewController() const {
        return resultsTableViewController_;
    }
    const std::shared_ptr<OVDSheetSearchRecentsTableViewController>& recentsTableViewController() const {
        return recentsTableViewController_;
    }
    // The table shown now.
    std::shared_ptr<ui::TableViewController> currentContentViewController() const {
        return currentContentViewController_.lock();
    }
    const std::shared_ptr<OVDSheetSearchCoordinator>& coordinator() const { return coordinator_; }
    const OVEditorKeyPtr& selectedMapKey() const { return selectedMapKey_; }
    const OVEditorKeyPtr& appKey() const { return appKey_; }
    // Whether the sheet shows a list the map screen gave (list mode); once
    // on, for good.
    bool isShowing() const { return showing_; }
    // The results of the results table on screen; none for the recents.
    std::optional<std::vector<OVDSearchResultDisplayablePtr>> displayedResults() const;
    // Whether the results table on screen shows its row for no results on
    // the current floor.
    bool shouldShowNoResultsOnCurrentFloor() const;

    // ---- What the map screen gives
    OVLocationPtr currentLocation() const override { return currentLocation_; }
    // Reloads the tables only when the user changed floors.
    void setCurrentLocation(OVLocationPtr location) override;
    void setFacilityPlacemarks(const std::optional<std::vector<OVPlacemarkPtr>>& placemarks,
                               std::vector<std::string> facilityTypes);
    void setSelectedMapKey(const std::shared_ptr<const OVEditorKey>& mapKey,
                           const std::vector<OVPlacemarkPtr>& placemarks);
    // List mode: shows `results` as a list; with `showDoneButton` the search
    // bar goes and the close button shows.
    void showResults(const std::vector<OVDSearchResultDisplayablePtr>& results, bool showDoneButton);

    // Empties the search bar and the live results; a pushed list stays.
    void clearSearch() override;
    void clearSearch(ui::SearchBar& searchBar);
    // Back from a list pushed for a chosen amenity or category to the table
    // of the bar's text: the live results it was chosen from, or the
    // recents once the bar holds no text (an amenity's title leaves it).
    // The delegate hears that no results are chosen any more, as when the
    // field is emptied. False when no such list shows (list mode's list is
    // the sheet's own).
    bool closePushedList();

    // ---- Sheet content
    double minimumHeight() const override;
    double peekHeightOffset() const override { return 120; }
    bool shouldBeSticky() const override { return !showing_; }
    bool wantsTopContentView() const override { return !showing_; }
    // The search sheet never shows the sheet's loading view.
    void setIsLoading(bool /*loading*/) override {}
    bool scrollStateDidChangeToEnabled(bool enabled) override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // ---- Search bar
    bool searchBarShouldBeginEditing(ui::SearchBar& searchBar) override;
    bool searchBarShouldEndEditing(ui::SearchBar& searchBar) override;
    void searchBarTextDidChange(ui::SearchBar& searchBar, const std::string& searchText) override;
    void searchBarCancelButtonClicked(ui::SearchBar& searchBar) override;

    // ---- Tables and coordinator
    void resultsTableViewControllerDidSelectResults(ui::TableViewController& controller,
                                                    const std::vector<OVDSearchResultDisplayablePtr>& results,
                                                    OVDSheetSearchResultType type) override;
    void resultsTableViewControllerRetryTapped(ui::TableViewController& controller) override;
    void recentsTableViewControllerDidSelectAmenity(OVDSheetSearchRecentsTableViewController& controller,
                                                    const OVDSheetSearchAmenityItemPtr& amenity) override;
    void coordinatorDidFinishPopulatingMaps(OVDSheetSearchCoordinator& coordinator, const OVMapsByKey* maps,
                                            const foundation::ErrorPtr& error) override;

    // Use create().
    OVDSheetSearchContainerViewController(const std::shared_ptr<const OVEditorKey>& appKey,
                                          const std::shared_ptr<const OVEditorKey>& selectedMap);

private:
    void setupTopContent();
    void setContentViewController(const std::shared_ptr<ui::TableViewController>& controller);
    // A results table of `type` listing `results`, reporting to this sheet.
    std::shared_ptr<OVDSheetSearchResultsTableViewController>
    pushedResultsTable(const std::vector<OVDSearchResultDisplayablePtr>& results, OVDSheetSearchResultType type);
    void clearLiveResults();
    // Reloads the fixed tables whose views are loaded.
    void reloadTables();
    void tellDelegate(const std::vector<OVDSearchResultDisplayablePtr>& results, OVDSheetSearchResultType type);

    std::weak_ptr<OVDSheetSearchDelegate> delegate_;
    OVLocationPtr currentLocation_;
    std::weak_ptr<ui::SearchBar> searchBar_;
    std::shared_ptr<OVDSheetSearchResultsTableViewController> resultsTableViewController_;
    std::shared_ptr<OVDSheetSearchRecentsTableViewController> recentsTableViewController_;
    std::weak_ptr<ui::TableViewController> currentContentViewController_;
    std::shared_ptr<OVDSheetSearchCoordinator> coordinator_;
    OVEditorKeyPtr selectedMapKey_;
    OVEditorKeyPtr appKey_;
    bool showing_ = false;
};
