// The map screen that keeps a search sheet: the sheet comes up with the
// screen, comes back after other sheets, and what the user picks in it is
// shown on the map.

#include "Classes/Core/Config/OVDomainConfig.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/Live/OVTagManager.h"
#include "Classes/MapScreen/Details/OVDMapPlacemarkViewController.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchContainerViewController.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultsTableViewController.h"
#include "Classes/MapView/OVAnnotationController.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Platform/SearchIndex/SearchableIndex.h"
#include "Platform/SearchIndex/SearchableItem.h"
#include "Platform/UI/Controllers/SearchBar.h"
#include "Tests/Classes/MapScreen/MapScreenFixture.h"
#include "Tests/Classes/MapScreen/SampleSearchResults.h"
#include "Tests/Support/Gate.h"
#include "Tests/Support/LogCapture.h"
#include "controls/Controls/OVDVerticalSegmentedControl/OVDVerticalSegmentedControl.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using mapscreentests::MapScreenFixture;
using mapscreentests::RecordingScreen;
using Results = std::vector<OVDSearchResultDisplayablePtr>;

namespace {

class MapScreenSearchSheet : public MapScreenFixture {
protected:
    std::shared_ptr<RecordingScreen> makeScreen() override {
        auto made = std::make_shared<RecordingScreen>();
        made->setDisplaysSearchSheet(true);
        // The map is known when the view loads, as with createWithEditorKey.
        made->mapView()->setMapKey(map("floor-1"));
        return made;
    }
    void SetUp() override {
        MapScreenFixture::SetUp();
        settle();
    }
    std::shared_ptr<OVDSheetSearchContainerViewController> searchSheet() const {
        const auto sheet = screen->bottomSheetViewController();
        return sheet ? std::dynamic_pointer_cast<OVDSheetSearchContainerViewController>(sheet->subViewController())
                     : nullptr;
    }
    // The search sheet's results, once the sheet knows the maps.
    OVDSheetSearchResultsDataSourcePtr resultsKnowingTheMaps() const {
        const auto sheet = searchSheet();
        if (!sheet) return nullptr;
        const auto dataSource = sheet->resultsTableViewController()->dataSource();
        if (!foundation::RunLoop::main().runUntil([&] { return dataSource->mapsByEditorKey().has_value(); },
                                                  EventDeadline))
            return nullptr;
        return dataSource;
    }
    // The placemarks the sheet groups under "Toilets".
    static std::vector<OVPlacemarkPtr> toiletsIn(const OVDSheetSearchResultsDataSource& dataSource) {
        const auto& groups = dataSource.mapPlacemarksByTypeName();
        const auto group = groups.find("Toilets");
        return group == groups.end() ? std::vector<OVPlacemarkPtr>{} : group->second;
    }
    OVAnnotationPtr onFloor(const std::string& title) const {
        for (const auto& annotation : mapView->annotationManager()->annotations())
            if (std::dynamic_pointer_cast<OVPlacemark>(annotation) && mapscreentests::titleOf(annotation) == title)
                return annotation;
        ADD_FAILURE() << "no placemark " << title;
        return nullptr;
    }
};

TEST_F(MapScreenSearchSheet, TheSearchSheetComesUpWithTheScreenAndBackAfterADetailsSheet) {
    const auto first = searchSheet();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isShowing());
    EXPECT_EQ(first->resultsTableViewController()->dataSource()->selectedMapKey()->identifier(), "floor-1");
    EXPECT_DOUBLE_EQ(mapView->controlsView()->bottomContentInset(),
                     OVDSheetSearchContainerViewController::minimumHeightForTraitCollection(screen->traitCollection()));

    const auto meeting = placemark("Meeting room");
    tap(markerOf(meeting));
    watchSheets(2);
    EXPECT_EQ(shownDetails(), "Meeting room");
    screen->bottomSheetViewController()->closeAndRemove(true);
    watchSheets(2);
    const auto back = searchSheet();
    ASSERT_TRUE(back) << "the search sheet comes back";
    EXPECT_NE(back, first);
}

// Docked at its minimum height, the sheet holds its whole search bar: the
// field keeps the bar's margin below it, clear of the window's bottom edge.
TEST_F(MapScreenSearchSheet, TheDockedSheetHoldsItsWholeSearchBar) {
    const auto sheet = searchSheet();
    ASSERT_TRUE(sheet);
    const auto bar = sheet->searchBar();
    ASSERT_TRUE(bar);
    window->layoutIfNeeded();
    const auto& field = bar->searchTextField();
    const graphics::Rect barRect = bar->convertRectToView(bar->bounds(), nullptr);
    const graphics::Rect fieldRect = field->convertRectToView(field->bounds(), nullptr);
    EXPECT_LE(barRect.maxY(), window->bounds().maxY()) << "the bar runs past the window's bottom";
    EXPECT_GE(window->bounds().maxY() - fieldRect.maxY(), 12) << "the field's bottom edge is at " << fieldRect.maxY();
}

// The sheet raised to its full height reaches over the map controls' strip
// at the top: the strip fades out, not cut by the sheet's edge, and comes
// back when the sheet lowers.
TEST_F(MapScreenSearchSheet, TheStripFadesUnderTheRaisedSheet) {
    const auto container = screen->bottomSheetViewController();
    ASSERT_TRUE(container);
    const auto& strip = mapView->controlsView()->mapSegmentedControls();
    ASSERT_TRUE(strip);
    EXPECT_DOUBLE_EQ(strip->alpha(), 1);
    container->showAtState(4, true, nullptr);
    watchSheets(1);
    const graphics::Rect sheetRect = container->view()->convertRectToView(container->view()->bounds(), nullptr);
    const graphics::Rect stripRect = strip->convertRectToView(strip->bounds(), nullptr);
    ASSERT_LT(sheetRect.minY(), stripRect.maxY()) << "the raised sheet reaches over the strip";
    EXPECT_DOUBLE_EQ(strip->alpha(), 0) << "the strip shows cut by the sheet at " << sheetRect.minY();
    container->showAtState(1, true, nullptr);
    watchSheets(1);
    EXPECT_DOUBLE_EQ(strip->alpha(), 1) << "the strip is back over the lowered sheet";
}

TEST_F(MapScreenSearchSheet, SeveralResultsAreHighlightedOnceTheSheetHasMovedNoneClearsThem) {
    const auto sheet = searchSheet();
    ASSERT_TRUE(sheet);
    const auto kitchen = std::dynamic_pointer_cast<OVPlacemark>(onFloor("Kitchen"));
    const auto lab = std::dynamic_pointer_cast<OVPlacemark>(onFloor("Lab"));
    testsupport::LogCapture log;
    const Results chosen = {kitchen, std::make_shared<OVPlacemarkResult>(), lab};
    EXPECT_TRUE(screen->sheetSearchDidSelectResults(*sheet, chosen, OVDSheetSearchResultTypeCategory));
    EXPECT_TRUE(mapView->highlightedAnnotations().empty()) << "not before the sheet has moved";
    watchSheets(2);
    EXPECT_EQ(screen->bottomSheetViewController()->currentState(), 2);
    EXPECT_EQ(mapView->highlightedAnnotations().size(), 2u);

    EXPECT_TRUE(screen->sheetSearchDidSelectResults(*sheet, {}, OVDSheetSearchResultTypeResult));
    settle();
    EXPECT_TRUE(mapView->highlightedAnnotations().empty());
}

TEST_F(MapScreenSearchSheet, OneResultOnTheFloorIsShownWithItsDetails) {
    const auto sheet = searchSheet();
    ASSERT_TRUE(sheet);
    const auto meeting = placemark("Meeting room");
    EXPECT_TRUE(screen->sheetSearchDidSelectResults(*sheet, {std::dynamic_pointer_cast<OVPlacemark>(meeting)},
                                                    OVDSheetSearchResultTypeResult));
    watchSheets(3);
    EXPECT_TRUE(mapscreentests::titleOf(mapView->selectedAnnotation()) == "Meeting room");
    EXPECT_EQ(shownDetails(), "Meeting room") << "its details replace the search sheet";

    struct Stranger : foundation::Object, OVDSearchResultDisplayable {
        OVEditorKeyPtr key() const override { return nullptr; }
        std::string searchTitleText() const override { return "?"; }
        graphics::ImagePtr searchIcon() const override { return nullptr; }
        graphics::Color searchIconFillColor() const override { return graphics::Color::white(); }
        graphics::Color searchIconTintColor() const override { return graphics::Color::white(); }
        std::optional<std::string> mapKeyIdentifier() const override { return std::nullopt; }
    };
    testsupport::LogCapture log;
    EXPECT_FALSE(
        screen->sheetSearchDidSelectResults(*sheet, {std::make_shared<Stranger>()}, OVDSheetSearchResultTypeResult));
    EXPECT_EQ(log.countContaining("unsupported search result:"), 1u);
}

// A category of one placemark highlights it; that placemark's row in the
// list the category opened then selects it once, as a row of the first list
// does: one details sheet, none forced off the screen.
TEST_F(MapScreenSearchSheet, AResultChosenInACategorysListIsSelectedOnce) {
    const auto sheet = searchSheet();
    ASSERT_TRUE(sheet);
    const auto kitchen = std::dynamic_pointer_cast<OVPlacemark>(onFloor("Kitchen"));
    sheet->resultsTableViewControllerDidSelectResults(*sheet->resultsTableViewController(), {kitchen},
                                                      OVDSheetSearchResultTypeCategory);
    watchSheets(2);
    ASSERT_EQ(mapView->highlightedAnnotations().size(), 1u);
    const auto list =
        std::dynamic_pointer_cast<OVDSheetSearchResultsTableViewController>(sheet->currentContentViewController());
    ASSERT_TRUE(list && list != sheet->resultsTableViewController()) << "the category's list is pushed";

    testsupport::LogCapture log;
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(0, 0));
    watchSheets(3);
    EXPECT_EQ(screen->selections, (std::vector<std::string>{"Kitchen"}));
    EXPECT_EQ(log.countContaining("force removing"), 0u);
    EXPECT_EQ(shownDetails(), "Kitchen");
    EXPECT_EQ(mapscreentests::titleOf(mapView->selectedAnnotation()), "Kitchen");
    EXPECT_TRUE(mapView->highlightedAnnotations().empty());
}

// A result upstairs: the sheet goes down, the map switches to the first
// floor and, once that floor's placemarks are in, the café is selected,
// zoomed to and its details shown.
TEST_F(MapScreenSearchSheet, OneResultOnAnotherFloorSwitchesFloorAndIsZoomedTo) {
    const auto sheet = searchSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(screen->sheetSearchDidSelectResults(*sheet, {mapscreentests::placemarkWithId("204")},
                                                    OVDSheetSearchResultTypeResult));
    watchSheets(1);
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-2") << "switched once the sheet is down";
    // The floor's placemarks and its floor plan load apart; the zoom waits for both.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return mapView->selectedAnnotation() != nullptr && mapView->isMapLoaded(); }, std::chrono::seconds(20)));
    EXPECT_EQ(mapscreentests::titleOf(mapView->selectedAnnotation()), "Café");
    const graphics::Point cafe = mapView->selectedAnnotation()->point();
    watchSheets(2);
    settle();
    const graphics::Rect visible = mapView->visibleMapRect();
    EXPECT_TRUE(visible.containsPoint(cafe) && visible.width() < 150) << visible.description();
    EXPECT_EQ(shownDetails(), "Café");
    EXPECT_EQ(screen->placemarkIDToView(), std::nullopt);
}

// A floor's placemarks may come in before its map: the sheet, which knows
// the maps, names them after their floor and building, and they keep those
// names once the map is in (its grouped row reads "View 3 On Main building -
// First floor", not "View 3").
TEST_F(MapScreenSearchSheet, PlacemarksInBeforeTheirMapKeepTheirFloorsName) {
    const auto dataSource = resultsKnowingTheMaps();
    ASSERT_TRUE(dataSource) << "no search sheet, or it never learnt the maps";
    const auto mapHeld = std::make_shared<testsupport::Gate>();
    service.server().reply("GET", "/api/locations/venue-1/maps/floor-2",
                           {.body = service.floorPlan("floor-2").mapRecord().dump(), .holdUntil = mapHeld});
    const auto toilets = [&] { return toiletsIn(*dataSource); };
    mapView->setMapKey(map("floor-2"));
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return !toilets().empty() && toilets().front()->mapKeyIdentifier() == "floor-2"; }, EventDeadline))
        << "the first floor's placemarks never reached the sheet";
    ASSERT_FALSE(mapView->map()) << "the map came before its placemarks";
    mapHeld->open();
    waitForPlan(*mapView);
    settle();
    ASSERT_EQ(toilets().size(), 3u);
    for (const auto& toilet : toilets())
        EXPECT_EQ(toilet->searchSubText(), "Main building - First floor") << toilet->searchTitleText();
}

// Only the placemarks of the floor whose map comes wait for it: the user
// leaves the first floor before its map came, and the ground floor's map
// comes before the ground floor's placemarks. The first floor's placemarks,
// left waiting, keep the first floor's name and are not indexed under the
// ground floor.
TEST_F(MapScreenSearchSheet, PlacemarksOfAFloorLeftBeforeItsMapCameAreNotTakenForTheNextFloors) {
    const auto dataSource = resultsKnowingTheMaps();
    ASSERT_TRUE(dataSource) << "no search sheet, or it never learnt the maps";
    const auto index = searchindex::SearchableIndex::defaultSearchableIndex();
    index->deleteAllSearchableItems();
    const auto firstFloorMapHeld = std::make_shared<testsupport::Gate>();
    service.server().reply("GET", "/api/locations/venue-1/maps/floor-2",
                           {.body = service.floorPlan("floor-2").mapRecord().dump(), .holdUntil = firstFloorMapHeld});
    const auto toilets = [&] { return toiletsIn(*dataSource); };
    mapView->setMapKey(map("floor-2"));
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return !toilets().empty() && toilets().front()->mapKeyIdentifier() == "floor-2"; }, EventDeadline))
        << "the first floor's placemarks never reached the sheet";
    ASSERT_FALSE(mapView->map()) << "the first floor's map came before its placemarks";
    const auto waiting = toilets();
    // The ground floor's placemarks come after its map.
    const auto groundPlacemarksHeld = std::make_shared<testsupport::Gate>();
    service.server().on("GET", "/api/locations/venue-1/placemarks", [this, groundPlacemarksHeld](const auto&) {
        foundation::JSON results = foundation::JSON::array();
        for (const auto& placemark : service.placemarks())
            if (placemark.value("map", "") == "floor-1") results.push_back(placemark);
        const foundation::JSON page{
            {"count", results.size()}, {"next", nullptr}, {"previous", nullptr}, {"results", results}};
        return samples::Reply{.body = page.dump(), .holdUntil = groundPlacemarksHeld};
    });

    const int finished = host->finished;
    mapView->setMapKey(map("floor-1"));
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return host->finished > finished; }, EventDeadline))
        << "the ground floor's map never came";
    ASSERT_TRUE(mapView->map() && mapView->map()->key()->identifier() == "floor-1");
    bool indexed = false;
    index->deleteSearchableItemsWithIdentifiers({"(nothing)"}, [&](const foundation::ErrorPtr&) { indexed = true; });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return indexed; }, EventDeadline))
        << "the index never worked through its calls";
    ASSERT_EQ(waiting.size(), 3u);
    for (const auto& toilet : waiting) {
        EXPECT_EQ(toilet->searchSubText(), "Main building - First floor") << toilet->searchTitleText();
        EXPECT_FALSE(index->itemWithIdentifier(toilet->searchItem()->uniqueIdentifier()))
            << toilet->searchTitleText() << " of the first floor was indexed under the ground floor";
    }

    const std::size_t loads = host->placemarkLoads.size();
    groundPlacemarksHeld->open();
    firstFloorMapHeld->open();
    ASSERT_TRUE(
        foundation::RunLoop::main().runUntil([&] { return host->placemarkLoads.size() > loads; }, EventDeadline))
        << "the ground floor's placemarks never came";
    settle();
}

// A tag upstairs: once the sheet is down the screen follows that tag alone
// with "Loading Tag..." and its time-out; when the stream reports the tag
// the map moves to its floor, and the stream's next report once that floor
// is on screen selects it.
TEST_F(MapScreenSearchSheet, ATagResultIsFollowedAloneUntilTheStreamReportsIt) {
    const OVDomainConfig::DomainName::Scope domain{std::make_shared<OVDomainConfig::DomainName>("127.0.0.1")};
    const auto sheet = searchSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(
        screen->sheetSearchDidSelectResults(*sheet, {mapscreentests::unplacedTag(3)}, OVDSheetSearchResultTypeResult));
    EXPECT_EQ(screen->tagIDToView(), std::nullopt) << "not before the sheet is down";
    watchSheets(1);
    EXPECT_EQ(screen->tagIDToView(), "AC233F000004");
    EXPECT_EQ(mapView->loadingMessage(), "Loading Tag...");
    EXPECT_NE(screen->tagTimeoutTimer(), nullptr);
    const auto subscriptions = mapView->tagSubscriptions();
    ASSERT_TRUE(subscriptions && subscriptions->size() == 1);
    EXPECT_EQ(subscriptions->front()->identifier(), "AC233F000004");

    const auto& tags = mapView->annotationController();
    ASSERT_TRUE(tags->tagManager());
    const auto report = [&] {
        tags->tagManagerDidUpdateTag(*tags->tagManager(), mapscreentests::placedTag("AC233F000004"));
    };
    report();
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-2") << "the map follows the tag";
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return mapView->isMapLoaded(); }, std::chrono::seconds(20)));
    EXPECT_EQ(mapView->selectedAnnotation(), nullptr) << "the stream's next report selects it";
    report();
    const auto tag = std::dynamic_pointer_cast<OVTag>(mapView->selectedAnnotation());
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->mac(), "AC233F000004");
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-2");
    EXPECT_EQ(screen->tagIDToView(), std::nullopt);
    EXPECT_EQ(screen->tagTimeoutTimer(), nullptr);
    EXPECT_EQ(mapView->loadingMessage(), std::nullopt);
    mapView->setShowsTags(false);
}

// Picking an amenity lowers the sheet to its peek before the place is
// highlighted; with the amenity's no-results-on-this-floor row showing, the
// sheet goes up to its maximum instead and nothing is highlighted.
TEST_F(MapScreenSearchSheet, AnAmenityIsHighlightedBelowThePeekingSheet) {
    const auto sheet = searchSheet();
    ASSERT_TRUE(sheet);
    const auto kitchen = std::dynamic_pointer_cast<OVPlacemark>(onFloor("Kitchen"));
    EXPECT_TRUE(screen->sheetSearchDidSelectResults(*sheet, {kitchen}, OVDSheetSearchResultTypeAmenity));
    watchSheets(2);
    EXPECT_EQ(screen->bottomSheetViewController()->currentState(), 2);
    ASSERT_EQ(mapView->highlightedAnnotations().size(), 1u);
    EXPECT_EQ(mapscreentests::titleOf(mapView->highlightedAnnotations().front()), "Kitchen");

    const auto cafe = mapscreentests::placemarkWithId("204");
    sheet->showResults({cafe}, true);
    ASSERT_TRUE(sheet->shouldShowNoResultsOnCurrentFloor());
    EXPECT_TRUE(screen->sheetSearchDidSelectResults(*sheet, {cafe}, OVDSheetSearchResultTypeAmenity));
    watchSheets(2);
    EXPECT_EQ(screen->bottomSheetViewController()->currentState(), 4);
    ASSERT_EQ(mapView->highlightedAnnotations().size(), 1u);
    EXPECT_EQ(mapscreentests::titleOf(mapView->highlightedAnnotations().front()), "Kitchen");
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-1");
}

} // namespace
