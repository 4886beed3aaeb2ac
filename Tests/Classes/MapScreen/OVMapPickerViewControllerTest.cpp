// The map picker sheet on the map screen over the sample location (two
// buildings: Annex with one floor, Main building with two): listing the
// floors, filtering them as the user types, switching the screen's map, the
// building list and its back button; and, against a loopback service, when
// the picker opens on the building list, a failed load and its retry, and
// the detail texts of the picker's delegate.

#include "Classes/MapScreen/MapPicker/OVMapPickerViewController.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/MapScreen/MapPicker/OVDGroupPickerDataSource.h"
#include "Classes/MapScreen/MapPicker/OVDMapPickerDataSource.h"
#include "Classes/MapScreen/MapPicker/OVDMapPickerTableViewCell.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Lists/TableViewHeaderFooterView.h"
#include "Tests/Classes/MapScreen/MapScreenFixture.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

class MapPickerOnScreen : public mapscreentests::MapScreenFixture {
protected:
    std::shared_ptr<OVMapPickerViewController> picker() const {
        const auto sheet = screen->bottomSheetViewController();
        return sheet ? std::dynamic_pointer_cast<OVMapPickerViewController>(sheet->subViewController()) : nullptr;
    }
    // Taps the map-levels button of the map controls and waits for the floors.
    std::shared_ptr<OVMapPickerViewController> openPicker() {
        const auto& controls = mapView->controlsView()->mapSegmentedControls();
        EXPECT_TRUE(controls && !controls->segmentButtons().empty());
        if (!controls || controls->segmentButtons().empty()) return nullptr;
        tap(centreOf(*controls->segmentButtons().front()));
        const auto shown = picker();
        EXPECT_TRUE(shown) << "the picker sheet is up";
        if (!shown) return nullptr;
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return shown->coordinator()->hasFinished(); },
                                                         std::chrono::seconds(10)));
        watchSheets(1.5);
        return shown;
    }
    static graphics::Point centreOf(const ui::View& view) {
        const graphics::Rect bounds = view.bounds();
        return view.convertPointToView({bounds.midX(), bounds.midY()}, nullptr);
    }
    // What the table shows: "SECTION" headers of the floor list, then the
    // rows' texts, a row on screen marked "✓" when it carries the check
    // mark.
    Rows shownRows(const OVMapPickerViewController& sheet) const {
        Rows rows;
        auto& table = *sheet.tableView();
        const auto source = table.dataSource().lock();
        for (int section = 0; source && section < source->numberOfSectionsInTableView(table); ++section) {
            if (auto header =
                    std::dynamic_pointer_cast<ui::TableViewHeaderFooterView>(table.headerViewForSection(section)))
                rows.push_back(header->textLabel()->text().value_or(""));
            for (int row = 0; row < source->numberOfRowsInSection(table, section); ++row) {
                const auto cell = table.cellForRowAtIndexPath(ui::IndexPath::forRow(row, section));
                const std::string text =
                    cell && cell->textLabel() ? cell->textLabel()->text().value_or("") : "(off screen)";
                rows.push_back(text + (cell && cell->accessoryView() ? " ✓" : ""));
            }
        }
        return rows;
    }
    graphics::Point rowCentre(const OVMapPickerViewController& sheet, int row, int section) const {
        const auto cell = sheet.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, section));
        EXPECT_TRUE(cell);
        return cell ? centreOf(*cell) : graphics::Point{};
    }
    void type(const OVMapPickerViewController& sheet, const std::string& text) {
        const auto& field = sheet.searchBar()->searchTextField();
        if (!field->isFirstResponder()) tap(centreOf(*field));
        field->insertText(text);
        settle();
    }
};

// The floors of both buildings, the floor on screen checked; typing narrows
// them; a tap on a floor switches the screen's map and closes the sheet.
TEST_F(MapPickerOnScreen, ListsTheFloorsFiltersThemAndSwitchesTheMap) {
    const auto sheet = openPicker();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(shownRows(*sheet), (Rows{"ANNEX", "Annex hall", "MAIN BUILDING", "Ground floor ✓", "First floor"}));
    EXPECT_EQ(sheet->searchBar()->placeholder(), "Search Floors");
    EXPECT_FALSE(mapView->controlsView()->showsMapLabel()) << "the floor's name hides under the picker";
    EXPECT_SNAPSHOT(*picture(), "map-picker-floors", 8);

    type(*sheet, "fir");
    EXPECT_TRUE(sheet->isSearching());
    EXPECT_EQ(sheet->closeButton()->alpha(), 0) << "the search bar takes the close button's room";
    EXPECT_EQ(shownRows(*sheet), (Rows{"MAIN BUILDING", "First floor"}));
    EXPECT_SNAPSHOT(*picture(), "map-picker-search", 8);

    tap(rowCentre(*sheet, 0, 0));
    watchSheets(1.5);
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-2");
    EXPECT_EQ(sheet->mapKey()->identifier(), "floor-2");
    EXPECT_EQ(screen->bottomSheetViewController(), nullptr) << "the sheet closed";
}

// A picker open while the map changes by other means checks the new floor.
TEST_F(MapPickerOnScreen, AnOpenPickerFollowsTheMapOnScreen) {
    const auto sheet = openPicker();
    ASSERT_TRUE(sheet);
    show("floor-2");
    EXPECT_EQ(picker(), sheet);
    EXPECT_EQ(sheet->mapKey()->identifier(), "floor-2");
    sheet->tableView()->reloadData();
    window->layoutIfNeeded();
    EXPECT_EQ(shownRows(*sheet), (Rows{"ANNEX", "Annex hall", "MAIN BUILDING", "Ground floor", "First floor ✓"}));
}

// With a threshold of no buildings the picker opens on the building list;
// a building leads to its floors with a back button, which leads back.
TEST_F(MapPickerOnScreen, TheBuildingListLeadsToABuildingsFloorsAndBack) {
    Orvane::sharedConfig()->setLargeListFloorPickerThreshold(0);
    const auto sheet = openPicker();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(shownRows(*sheet), (Rows{"Annex", "Main building ✓"}));
    EXPECT_EQ(sheet->searchBar()->placeholder(), "Search Buildings");
    EXPECT_EQ(sheet->searchContainerView()->backButton(), nullptr);
    EXPECT_SNAPSHOT(*picture(), "map-picker-buildings", 8);

    tap(rowCentre(*sheet, 1, 0));
    watchSheets(0.5);
    EXPECT_EQ(shownRows(*sheet), (Rows{"MAIN BUILDING", "Ground floor ✓", "First floor"}));
    EXPECT_EQ(sheet->searchBar()->placeholder(), "Search Floors");
    const auto back = sheet->searchContainerView()->backButton();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->alpha(), 1);
    EXPECT_SNAPSHOT(*picture(), "map-picker-building-floors", 8);

    tap(centreOf(*back));
    watchSheets(0.5);
    EXPECT_EQ(shownRows(*sheet), (Rows{"Annex", "Main building ✓"}));
    EXPECT_EQ(sheet->searchContainerView()->backButton(), nullptr);
    EXPECT_EQ(sheet->searchBar()->placeholder(), "Search Buildings");

    // A building found by typing, and back: every building again, the text kept.
    type(*sheet, "ann");
    EXPECT_EQ(shownRows(*sheet), (Rows{"Annex"}));
    tap(rowCentre(*sheet, 0, 0));
    watchSheets(0.5);
    EXPECT_EQ(shownRows(*sheet), (Rows{"ANNEX", "Annex hall"}));
    tap(centreOf(*sheet->searchContainerView()->backButton()));
    watchSheets(0.5);
    EXPECT_EQ(shownRows(*sheet), (Rows{"Annex", "Main building ✓"}));
    EXPECT_EQ(sheet->searchBar()->text(), "ann");

    // Cancel clears the text, and the close button comes back.
    touches->tap(centreOf(*sheet->searchBar()->cancelButton()));
    watchSheets(0.5);
    EXPECT_EQ(sheet->searchBar()->text(), "");
    EXPECT_FALSE(sheet->isSearching());
    EXPECT_EQ(sheet->closeButton()->alpha(), 1);
    EXPECT_EQ(shownRows(*sheet), (Rows{"Annex", "Main building ✓"}));
}

} // namespace

namespace {

using JSON = nlohmann::json;
using samples::Reply;

// A host that takes picks and gives each floor a detail text.
struct PickerHost : OVMapPickerDelegate {
    bool mapPickerDidPickMap(OVDBottomSheetAbstractController& /*picker*/, const OVMapPtr& map) override {
        picked.push_back(map);
        return takesPicks;
    }
    std::optional<std::string> mapPickerDetailStringForMap(OVDBottomSheetAbstractController& /*picker*/,
                                                           const OVMapPtr& map) override {
        return "level " + std::to_string(map->level());
    }
    bool takesPicks = true;
    std::vector<OVMapPtr> picked;
};

// The picker alone, as a sheet of a plain screen, on a loopback service
// whose application "7" has the buildings the test gives.
class MapPickerSheet : public uitests::AnimationTestFixture, protected testsupport::EditorServiceFixture {
protected:
    void SetUp() override {
        AnimationTestFixture::SetUp();
        configureKit();
        window->setRootViewController(root);
        root->view()->setBackgroundColor(graphics::Color::rgba(0.85, 0.87, 0.9, 1));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        AnimationTestFixture::TearDown();
    }
    // `count` buildings "Building 01"… of one floor each.
    void serveBuildings(int count) {
        JSON maps = JSON::array();
        for (int index = 1; index <= count; ++index) {
            char name[32];
            std::snprintf(name, sizeof name, "Building %02d", index);
            maps.push_back({{"id", index},
                            {"name", "Floor"},
                            {"group", std::to_string(100 + index)},
                            {"group_name", name},
                            {"level", 0},
                            {"width", 800},
                            {"height", 600}});
        }
        server.reply("GET", "/api/locations/7/maps", Reply{.body = JSON{{"results", maps}, {"next", nullptr}}.dump()});
    }
    std::shared_ptr<OVMapPickerViewController> openPicker() {
        auto sheet = OVMapPickerViewController::create(OVEditorKey::keyForMap("1", "7"), 320);
        sheet->setDelegate(host);
        OVDBottomSheetViewController::addSheetController(sheet, root, false, true);
        settleFor(1);
        return sheet;
    }
    void waitForLoad(const OVMapPickerViewController& sheet) {
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [&] { return !sheet.coordinator()->hasStarted() || !sheet.tableView()->isLoading(); },
            std::chrono::seconds(10)));
        settleFor(1);
    }
    void settleFor(double seconds) {
        for (double waited = 0; waited < seconds; waited += 0.05) {
            advance(0.05);
            foundation::RunLoop::main().runPendingTasks();
            window->layoutIfNeeded();
        }
    }
    graphics::ImagePtr rendered() const {
        const ui::Renderer renderer(2);
        return renderer.renderView(*window);
    }
    bool showsBuildings(const OVMapPickerViewController& sheet) const {
        return sheet.currentDataSource() ==
               std::static_pointer_cast<OVDAbstractMapPickerDataSource>(sheet.groupPickerDataSource());
    }

    std::shared_ptr<PickerHost> host = std::make_shared<PickerHost>();
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 640});
    ui::ViewControllerPtr root = std::make_shared<ui::ViewController>();
};

// More buildings than the threshold open on the building list. The
// threshold is a signed number: a negative one always opens on the
// buildings, even with none to list.
TEST_F(MapPickerSheet, MoreBuildingsThanTheThresholdOpenOnTheBuildingList) {
    struct Case {
        int buildings;
        std::int64_t threshold;
        bool buildingList;
    };
    for (const Case& c : {Case{21, 20, true}, Case{20, 20, false}, Case{1, 0, true}, Case{0, 0, false},
                          Case{0, -1, true}, Case{2, -5, true}}) {
        SCOPED_TRACE(testing::Message() << c.buildings << " buildings, threshold " << c.threshold);
        Orvane::sharedConfig()->setLargeListFloorPickerThreshold(c.threshold);
        serveBuildings(c.buildings);
        const auto sheet = openPicker();
        waitForLoad(*sheet);
        EXPECT_EQ(showsBuildings(*sheet), c.buildingList);
        const int sections = sheet->tableView()->numberOfSections();
        EXPECT_EQ(sections, c.buildingList ? (c.buildings ? 1 : 0) : c.buildings);
        sheet->closeSheet();
        settleFor(1);
    }
}

// A failed load shows "Unable to Load" with a retry button; the retry loads
// with a new coordinator.
TEST_F(MapPickerSheet, AFailedLoadIsRetriedWithANewCoordinator) {
    server.replySequence(
        "GET", "/api/locations/7/maps",
        {Reply{.status = 404, .body = "{}"},
         Reply{.body =
                   JSON{{"results",
                         JSON::array({{{"id", 1}, {"name", "Hall"}, {"level", 0}, {"width", 800}, {"height", 600}}})},
                        {"next", nullptr}}
                       .dump()}});
    const auto sheet = openPicker();
    ASSERT_TRUE(
        foundation::RunLoop::main().runUntil([&] { return sheet->tableView()->isError(); }, std::chrono::seconds(10)));
    settleFor(1);
    EXPECT_SNAPSHOT(*rendered(), "map-picker-failed", 8);
    const auto failed = sheet->coordinator();
    EXPECT_TRUE(sheet->tableViewRetryButtonTapped(*sheet->tableView()));
    EXPECT_NE(sheet->coordinator(), failed);
    EXPECT_TRUE(sheet->tableView()->isLoading());
    waitForLoad(*sheet);
    EXPECT_FALSE(sheet->tableView()->isError());
    EXPECT_EQ(sheet->tableView()->numberOfSections(), 1);
}

// A map list past its bounds (here a page that links back to itself) shows
// the maps read within them, not the failure of a load.
TEST_F(MapPickerSheet, AMapListPastItsBoundsShowsTheMapsReadWithinThem) {
    std::atomic<int> served{0};
    server.on("GET", "/api/locations/7/maps", [&](const testsupport::RecordedRequest&) {
        const int number = ++served;
        const JSON map = {{"id", number},
                          {"name", "Floor"},
                          {"group", std::to_string(100 + number)},
                          {"group_name", "B" + std::to_string(number)},
                          {"level", 0},
                          {"width", 800},
                          {"height", 600}};
        return Reply{.body = JSON{{"results", JSON::array({map})}, {"next", "api/locations/7/maps?page=2"}}.dump()};
    });
    const auto sheet = openPicker();
    waitForLoad(*sheet);
    EXPECT_EQ(served.load(), 2);
    EXPECT_FALSE(sheet->tableView()->isError());
    EXPECT_EQ(sheet->tableView()->numberOfSections(), 2) << "a floor of each building read";
}

// Each floor shows its delegate's detail text; the user's floor its
// location mark, which moves when the user changes floors; a pick the
// delegate does not take leaves the sheet open.
TEST_F(MapPickerSheet, FloorsShowTheDelegatesDetailAndWhereTheUserIs) {
    server.reply(
        "GET", "/api/locations/7/maps",
        Reply{.body =
                  JSON{{"results",
                        JSON::array({{{"id", 1}, {"name", "Hall"}, {"level", 0}, {"width", 800}, {"height", 600}},
                                     {{"id", 2}, {"name", "Gallery"}, {"level", 1}, {"width", 800}, {"height", 600}}})},
                       {"next", nullptr}}
                      .dump()});
    const auto sheet = openPicker();
    waitForLoad(*sheet);
    const auto locate = [&](const char* map) {
        auto location = std::make_shared<OVLocation>();
        location->setMapKey(OVEditorKey::keyForMap(map, "7"));
        location->setTimestamp(foundation::Date::now());
        sheet->setCurrentLocation(location);
        settleFor(0.2);
    };
    const auto cell = [&](int row) {
        return std::dynamic_pointer_cast<OVDMapPickerTableViewCell>(
            sheet->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
    };
    locate("2");
    ASSERT_TRUE(cell(0) && cell(1));
    EXPECT_EQ(cell(0)->detailTextLabel()->text(), "level 0");
    EXPECT_EQ(cell(1)->accessibilityLabel(), "Gallery, You are here");
    EXPECT_EQ(cell(0)->accessibilityLabel(), "");
    locate("1");
    EXPECT_EQ(cell(0)->accessibilityLabel(), "Hall, You are here");
    EXPECT_EQ(cell(1)->accessibilityLabel(), "");
    EXPECT_SNAPSHOT(*rendered(), "map-picker-located", 8);

    host->takesPicks = false;
    sheet->tableView()->selectRowAtIndexPath(ui::IndexPath::forRow(1, 0), false, ui::TableViewScrollPosition::None);
    sheet->didSelectRowAtIndexPath(*sheet->tableView(), ui::IndexPath::forRow(1, 0));
    settleFor(1);
    ASSERT_EQ(host->picked.size(), 1u);
    EXPECT_EQ(sheet->mapKey()->identifier(), "2");
    EXPECT_TRUE(sheet->parentViewController()) << "the sheet stays";
}

// Maps that arrive before the sheet is on screen: the table built then
// shows the list chosen, under that list's placeholder.
TEST_F(MapPickerSheet, MapsThatArriveBeforeTheViewAreShownWithIt) {
    Orvane::sharedConfig()->setLargeListFloorPickerThreshold(1);
    serveBuildings(2);
    auto sheet = OVMapPickerViewController::create(OVEditorKey::keyForMap("1", "7"), 320);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return sheet->coordinator()->hasFinished(); },
                                                     std::chrono::seconds(10)));
    EXPECT_EQ(sheet->tableView(), nullptr);
    OVDBottomSheetViewController::addSheetController(sheet, root, false, true);
    settleFor(1);
    EXPECT_TRUE(showsBuildings(*sheet));
    EXPECT_EQ(sheet->tableView()->dataSource().lock(),
              std::static_pointer_cast<ui::TableViewDataSource>(sheet->groupPickerDataSource()));
    EXPECT_EQ(sheet->searchBar()->placeholder(), "Search Buildings");
    EXPECT_FALSE(sheet->tableView()->isLoading());
    EXPECT_EQ(sheet->tableView()->numberOfRowsInSection(0), 2);
}

} // namespace
