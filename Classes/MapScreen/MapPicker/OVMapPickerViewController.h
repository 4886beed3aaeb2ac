#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/MapScreen/Base/OVDCurrentLocationable.h"
#include "Classes/MapScreen/MapPicker/OVDMapPickerCoordinator.h"
#include "Classes/MapScreen/MapPicker/OVDMapPickerCoordinatorDelegate.h"
#include "Classes/MapScreen/MapPicker/OVDMapPickerSearchContainerView.h"
#include "Classes/MapView/OVMapPickerDelegate.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/SearchBar.h"
#include "Platform/UI/Controllers/SearchBarDelegate.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"
#include "controls/Views/OVDTableView.h"
#include "controls/Views/OVDTableViewDelegate.h"

#include <memory>
#include <vector>

class OVDAbstractMapPickerDataSource;
class OVDMapPickerDataSource;
class OVDGroupPickerDataSource;
class OVDTableViewUpdate;

// The sheet with which the user picks the floor to show: the floors of the
// application that owns the map key, one section per building, under a
// search bar that filters the list on screen. An application with more
// buildings than the configuration's threshold opens on a list of its
// buildings; a building leads to its floors, with a back button. The floor
// shown carries a check mark and the floor the user is on a location mark.
// A picked floor goes to the delegate, and the sheet closes.
//
// The sheet has one fixed height. Create with create(). Main thread only.
class OVMapPickerViewController : public OVDBottomSheetAbstractController,
                                  public ui::SearchBarDelegate,
                                  public OVDTableViewDelegate,
                                  public OVDMapPickerCoordinatorDelegate,
                                  public OVDCurrentLocationable {
public:
    // The picker for the application of `mapKey`, `height` points high;
    // loading its maps starts at once. A null key throws the coordinator's
    // internal-consistency exception.
    static std::shared_ptr<OVMapPickerViewController> create(OVEditorKeyPtr mapKey, double height);
    explicit OVMapPickerViewController(double height);
    ~OVMapPickerViewController() override;

    // The view-animation options that play `curve`.
    static ui::ViewAnimationOptions animationOptionsForCurve(ui::ViewAnimationCurve curve);

    std::weak_ptr<OVMapPickerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVMapPickerDelegate> delegate) { delegate_ = std::move(delegate); }
    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    // A different key goes to the coordinator and both lists; nothing reloads.
    void setMapKey(OVEditorKeyPtr mapKey);
    OVLocationPtr currentLocation() const override { return currentLocation_; }
    // Reloads the list when the user is on another map than before.
    void setCurrentLocation(OVLocationPtr location) override;
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded) { expanded_ = expanded; }

    // ---- Parts (once the view is loaded)
    std::shared_ptr<ui::SearchBar> searchBar() const;
    const std::shared_ptr<OVDMapPickerSearchContainerView>& searchContainerView() const { return searchContainerView_; }
    const std::shared_ptr<OVDTableView>& tableView() const { return tableView_; }
    const graphics::Font& sectionHeaderFont() const { return sectionHeaderFont_; }
    const std::shared_ptr<OVDMapPickerCoordinator>& coordinator() const { return coordinator_; }
    const std::shared_ptr<OVDMapPickerDataSource>& mapPickerDataSource() const { return mapPickerDataSource_; }
    const std::shared_ptr<OVDGroupPickerDataSource>& groupPickerDataSource() const { return groupPickerDataSource_; }
    // The list on screen: the floors or the buildings.
    std::shared_ptr<OVDAbstractMapPickerDataSource> currentDataSource() const { return currentDataSource_.lock(); }
    bool isSearching() const { return searching_; }
    // Hides and collapses the close button while searching (animated).
    void setSearching(bool searching);

    // Scrolls to the floor the user is on, while the floors are listed and
    // the location is fresh.
    void scrollToCurrentLocation();
    // The picker shows loading and errors in its table; the sheet's own
    // loading view stays away.
    void setIsLoading(bool loading) override;
    // Docked, the picker takes half the map: the map keeps above it whole.
    double dockedMapControlsInset(const ui::TraitCollection& /*traits*/) const override { return fixedHeight(); }

    // ---- Controller life cycle
    void viewDidLoad() override;

    // ---- Search bar
    bool searchBarShouldBeginEditing(ui::SearchBar& searchBar) override;
    bool searchBarShouldEndEditing(ui::SearchBar& searchBar) override;
    void searchBarTextDidChange(ui::SearchBar& searchBar, const std::string& text) override;
    void searchBarCancelButtonClicked(ui::SearchBar& searchBar) override;

    // ---- Table
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    void willDisplayHeaderView(ui::TableView& tableView, ui::View& view, int section) override;
    void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
    bool tableViewRetryButtonTapped(OVDTableView& tableView) override;

    // ---- Coordinator
    void mapPickerCoordinatorDidStartLoading(OVDMapPickerCoordinator& coordinator) override;
    void mapPickerCoordinatorDidFinishLoadingWithError(OVDMapPickerCoordinator& coordinator,
                                                       const foundation::ErrorPtr& error) override;

    // The back button's action: the building list again.
    void fakeoBackButtonTapped();

private:
    void buildSearchContainer();
    void buildTableView();
    void layoutViews();
    void useCoordinator(std::shared_ptr<OVDMapPickerCoordinator> coordinator);
    void setCurrentDataSource(const std::shared_ptr<OVDAbstractMapPickerDataSource>& source);
    void showList(const std::shared_ptr<OVDAbstractMapPickerDataSource>& source);
    static bool opensOnBuildings(const OVDMapPickerCoordinator& coordinator);
    void filter();
    void applyUpdate(const OVDTableViewUpdate& update);
    void clearTableView(bool animated);
    void pickFloorAt(const ui::IndexPath& indexPath);
    void openBuildingAt(const ui::IndexPath& indexPath);
    void scrollToMap(const OVEditorKeyPtr& key, bool animated);
    bool showsBuildings() const;

    OVEditorKeyPtr mapKey_;
    std::weak_ptr<OVMapPickerDelegate> delegate_;
    OVLocationPtr currentLocation_;
    bool expanded_ = false;
    bool searching_ = false;
    graphics::Font sectionHeaderFont_;
    std::shared_ptr<OVDMapPickerSearchContainerView> searchContainerView_;
    std::shared_ptr<OVDTableView> tableView_;
    ui::LayoutConstraintPtr closeButtonWidthZeroConstraint_;
    std::shared_ptr<OVDMapPickerCoordinator> coordinator_;
    std::shared_ptr<OVDMapPickerDataSource> mapPickerDataSource_;
    std::shared_ptr<OVDGroupPickerDataSource> groupPickerDataSource_;
    std::weak_ptr<OVDAbstractMapPickerDataSource> currentDataSource_;
};
