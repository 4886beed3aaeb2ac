// The search sheet's recents table: amenity shortcuts from facility
// placemarks, and recents kept in a real user-defaults file and found again
// on the sample editor service when the table loads.

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentsTableViewController.h"

#include "Classes/Analytics/Base/OVDAnalyticsSearchEvent.h"
#include "Classes/Analytics/Base/OVDAnalyticsService.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Live/OVTag.h"
#include "Classes/MapScreen/Search/OVDSearchFactory.h"
#include "Classes/MapScreen/SearchSheet/OVDRecentItemFactory.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchAmenitiesCell.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultCell.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Samples/EditorService/QueryString.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Classes/MapScreen/AmenityFixture.h"
#include "Tests/Classes/MapScreen/SampleSearchPositions.h"
#include "Tests/Classes/MapScreen/SampleSearchResults.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

using foundation::JSON;
using foundation::RunLoop;
using mapscreentests::samplePlacemark;
using ui::IndexPath;

namespace {

using Placemarks = std::vector<OVPlacemarkPtr>;
using Results = std::vector<OVDSearchResultDisplayablePtr>;

// Describes a facility on floor-1 of the sample venue by its type and the names a shortcut's title
// can come from. The category is left out of the JSON when empty, so the title then comes from the
// type name.
OVPlacemarkPtr facility(const std::string& id, const std::string& type, const std::string& typeName,
                        const std::string& category = "") {
    JSON json = {{"id", id}, {"map_id", "floor-1"}, {"type", type}, {"type_name", typeName}};
    if (!category.empty()) json["type_category"] = category;
    return OVPlacemark::placemarkWithJSONApp(json, testsupport::sampleVenue());
}

// The three list helpers keep the order of their input, so an expected list checks order as well
// as content.
std::vector<std::string> titlesOf(const std::vector<OVDSheetSearchAmenityItemPtr>& items) {
    std::vector<std::string> titles;
    for (const auto& item : items) titles.push_back(item->title());
    return titles;
}

std::vector<std::string> idsOf(const Placemarks& placemarks) {
    std::vector<std::string> ids;
    for (const auto& placemark : placemarks) ids.push_back(placemark->key()->identifier());
    return ids;
}

std::vector<std::string> titlesOf(const Results& results) {
    std::vector<std::string> titles;
    for (const auto& result : results) titles.push_back(result->searchTitleText());
    return titles;
}

TEST(RecentsDataSource, AmenityShortcutsFromFacilityPlacemarks) {
    struct Case {
        const char* name;
        Placemarks placemarks;
        // Types that may fill up the shortcuts when there are few amenities. In the third case
        // elevator is already shown, atm has no placemark and the second cafe is a repeat. Stairs,
        // cafe, kiosk, shop and lounge make the five extras, and bar comes too late. The extras
        // follow the three amenities and are sorted with regard to case, which puts "kiosk" after
        // "Stairs".
        std::vector<std::string> facilityTypes;
        // In the second case ten placemarks have nine amenity types, as exit occurs twice and is
        // titled by its first placemark. The titles are sorted before the list is cut to eight, so
        // "Water" drops out for being last by title, although four of the placemarks after it are
        // kept.
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {"every restroom type makes one shortcut, titled by the first one's category",
         {facility("1", "restroom_men", "Men", "Restrooms"), facility("2", "restroom_women_ada", "Women", "Toilets")},
         {},
         {"Restrooms"}},
        {"nine amenity types: eight, the untitled first, then by title ignoring case",
         {facility("1", "security", "Security"), facility("2", "aed", "AED"), facility("3", "exit", "exit"),
          facility("4", "water_fountain", "Water"), facility("5", "elevator", "Elevator"),
          facility("6", "customer_service", "customer service"), facility("7", "first_aid", "First Aid"),
          facility("8", "emergency_dept", ""), facility("9", "information", "Information"),
          facility("10", "exit", "Second exit")},
         {"cafe"},
         {"", "AED", "customer service", "Elevator", "exit", "First Aid", "Information", "Security"}},
        {"three amenity types: up to five extras of the facility types in their order, sorted by title",
         {facility("1", "elevator", "Lift"), facility("2", "exit", "Exit"), facility("3", "first_aid", "First aid"),
          facility("4", "stairs", "Stairs"), facility("5", "cafe", "Cafe"), facility("6", "kiosk", "kiosk"),
          facility("7", "shop", "Shop"), facility("8", "lounge", "Lounge"), facility("9", "bar", "Bar")},
         {"stairs", "elevator", "atm", "cafe", "kiosk", "cafe", "shop", "lounge", "bar"},
         {"Exit", "First aid", "Lift", "Cafe", "Lounge", "Shop", "Stairs", "kiosk"}},
        {"no amenity type: no extras either", {facility("1", "cafe", "Cafe")}, {"cafe"}, {}},
    };
    for (const auto& c : cases) {
        // A new data source per case, so no shortcuts are carried over from the one before.
        OVDSheetSearchRecentsDataSource dataSource;
        dataSource.setFacilityPlacemarks(c.placemarks, c.facilityTypes);
        EXPECT_EQ(titlesOf(dataSource.amenities()), c.titles) << c.name;
        EXPECT_EQ(dataSource.hasAnyAmenities(), !c.titles.empty()) << c.name;
    }

    testsupport::LogCapture log;
    OVDSheetSearchRecentsDataSource dataSource;
    // A cafe is not an amenity type, so there are no shortcuts to fill up and the attempt is
    // logged once.
    dataSource.setFacilityPlacemarks({{facility("1", "cafe", "Cafe")}}, {"cafe"});
    EXPECT_EQ(log.countContaining("unexpected existing amenities when trying to pad out amenity items"), 1u);
    // No list is different from an empty list: it clears the shortcuts and the placemarks and logs
    // that nothing could be derived.
    dataSource.setFacilityPlacemarks(std::nullopt, {"cafe"});
    EXPECT_TRUE(dataSource.amenities().empty());
    EXPECT_TRUE(dataSource.placemarks().empty());
    EXPECT_EQ(log.countContaining("can't derive amenities without placemarks"), 1u);
}

TEST(RecentsDataSource, AShortcutListsThePlacemarksOfItsType) {
    OVDSheetSearchRecentsDataSource dataSource;
    // The shortcuts come out as "Lift", "Restrooms" and then the extra "Stairs", which are the
    // indexes 0, 1 and 2 used below.
    dataSource.setFacilityPlacemarks(Placemarks{facility("1", "restroom_men", "Men", "Restrooms"),
                                                facility("2", "elevator", "Lift"), facility("3", "restroom", "WC"),
                                                facility("4", "restroom_women_ada", "Women"),
                                                facility("5", "elevator", "Lift B"), facility("6", "stairs", "Stairs")},
                                     {"stairs"});
    const auto restrooms = dataSource.amenityAtIndex(1);
    ASSERT_TRUE(restrooms);
    // The restroom variants share this one type, so the shortcut lists placemarks 1, 3 and 4, in
    // the order they were given.
    EXPECT_EQ(restrooms->placemarkType(), "restroom");
    EXPECT_EQ(idsOf(dataSource.placemarksForAmenity(restrooms)), (std::vector<std::string>{"1", "3", "4"}));
    EXPECT_EQ(idsOf(dataSource.placemarksForAmenity(dataSource.amenityAtIndex(0))),
              (std::vector<std::string>{"2", "5"}));
    EXPECT_EQ(idsOf(dataSource.placemarksForAmenity(dataSource.amenityAtIndex(2))), (std::vector<std::string>{"6"}))
        << "an extra shortcut of a facility type";
    // An index past the last shortcut gives null, and both null and a padding item list no
    // placemarks.
    EXPECT_EQ(dataSource.amenityAtIndex(3), nullptr);
    EXPECT_TRUE(dataSource.placemarksForAmenity(nullptr).empty());
    EXPECT_TRUE(dataSource.placemarksForAmenity(OVDSheetSearchAmenityItem::asPadding()).empty());
}

TEST(RecentsDataSource, RecentsInMemoryAreNewestFirstAndNamedAfterTheirMaps) {
    OVDSheetSearchRecentsDataSource dataSource;
    std::vector<OVPlacemarkPtr> chosen;
    // Added without a date, so the order of the calls decides. The sixth pushes out 101 and leaves
    // 106 down to 102.
    for (const char* id : {"101", "102", "103", "104", "105", "106"}) {
        chosen.push_back(facility(id, "generic", id));
        dataSource.addRecent(chosen.back());
    }
    // Another object with the key 104 replaces the old entry and moves to the front, so the list
    // stays at five and shows the new title.
    dataSource.addRecent(facility("104", "generic", "104 again"));
    dataSource.addRecent(nullptr);
    EXPECT_EQ(titlesOf(dataSource.recents()), (std::vector<std::string>{"104 again", "106", "105", "103", "102"}));
    EXPECT_EQ(dataSource.recentAtIndex(5), nullptr);

    const auto floor = std::make_shared<OVMap>();
    // Must equal the map key of the placemarks, which facility() puts on floor-1. The lookup by
    // this key is what finds the floor's name.
    floor->setKey(OVEditorKey::keyForMap("floor-1", std::string("venue-1")));
    floor->setName("Ground floor");
    floor->setGroupName("Main building");
    OVMapsByKey maps;
    maps[floor->key()] = floor;
    // The maps arrive after the recents were added, so this shows that entries already in the list
    // get their floor text too.
    dataSource.setMapsByKey(maps);
    const auto first = std::dynamic_pointer_cast<OVPlacemark>(dataSource.recentAtIndex(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->searchSubText(), "Main building - Ground floor");
}

// Every search event the kit tracks.
class SearchEventRecorder : public foundation::Object, public OVDAnalyticsService {
public:
    std::vector<std::string> queries;

    std::string identifier() const override { return "search-test"; }
    void setGlobal(OVDAnalyticsGlobal, const std::optional<std::string>&) override {}
    void setDomain(OVDAnalyticsDomain) override {}
    void track(const OVDAnalyticsEventPtr& event) override {
        // Events of other kinds are ignored. A search event without a query is still recorded, as
        // "(none)", so it cannot go unnoticed.
        if (const auto search = std::dynamic_pointer_cast<OVDAnalyticsSearchEvent>(event))
            queries.push_back(search->query().value_or("(none)"));
    }
};

// What the table tells the search sheet.
struct SheetRecorder : OVDSheetSearchRecentsTableViewControllerDelegate {
    // Filled together with types, so the same index in both lists belongs to the same tap.
    std::vector<Results> selections;
    std::vector<OVDSheetSearchResultType> types;
    std::vector<OVDSheetSearchAmenityItemPtr> amenities;

    void resultsTableViewControllerDidSelectResults(ui::TableViewController&, const Results& results,
                                                    OVDSheetSearchResultType type) override {
        selections.push_back(results);
        types.push_back(type);
    }
    void resultsTableViewControllerRetryTapped(ui::TableViewController&) override {}
    void clearSearch() override {}
    void recentsTableViewControllerDidSelectAmenity(OVDSheetSearchRecentsTableViewController&,
                                                    const OVDSheetSearchAmenityItemPtr& amenity) override {
        amenities.push_back(amenity);
    }
};

// The table in a phone-sized window, its recents in the container's
// standard user-defaults file, which restart() writes and reads afresh as
// the app's next run would.
class RecentsTable : public mapscreentests::AmenityFixture, protected testsupport::EditorServiceFixture {
protected:
    void SetUp() override {
        AmenityFixture::SetUp();
        window->setFrame({0, 0, 390, 640});
        // The request manager is pointed at the sample service before a table exists, because a
        // table searches for its recents as soon as it loads.
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
        OVDAnalyticsManager::sharedManager()->add(events);
        // Takes the path of the standard defaults but opens a separate object on it, which
        // restart() can replace to force a fresh read.
        path = foundation::UserDefaults::standardUserDefaults()->filePath();
        defaults = std::make_shared<foundation::UserDefaults>("standard", path);
    }
    void TearDown() override {
        // The table goes before the base fixture tears down the surroundings it was shown in.
        table.reset();
        AmenityFixture::TearDown();
    }

    // A new table on the stored recents, shown, once its recents are found.
    void open(const std::optional<Placemarks>& facilities = mapscreentests::sampleFacilities()) {
        // Takes the previous table out of the window before its replacement is built, so two
        // tables are not shown at once.
        window->setRootViewController(nullptr);
        table = std::make_shared<OVDSheetSearchRecentsTableViewController>(testsupport::sampleVenue(), defaults);
        table->setDelegate(sheet);
        // Given before the view is shown, so the first load already has the shortcuts. With
        // nullopt the call is left out, which is how tests get a table without a shortcuts
        // section.
        if (facilities) table->setFacilityPlacemarks(*facilities, mapscreentests::sampleFacilityTypes());
        // Placed by constraints, as the search sheet places its content.
        window->setRootViewController(table);
        const auto& view = table->view();
        // Done after the table has become the root, since these constraints tie its view to the
        // window.
        ui::LayoutConstraint::activateConstraints({
            view->topAnchor()->constraintEqualToAnchor(window->topAnchor()),
            view->leadingAnchor()->constraintEqualToAnchor(window->leadingAnchor()),
            view->trailingAnchor()->constraintEqualToAnchor(window->trailingAnchor()),
            view->bottomAnchor()->constraintEqualToAnchor(window->bottomAnchor()),
        });
        // Loading ends when the stored recents have been found, when the search has failed, or
        // when there was nothing to search for, so this wait serves the error tests as well.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !table->ovdTableView()->isLoading(); }));
        advance(1);
        settle();
    }
    void restart() {
        // Has to succeed before the new defaults object is made, since that one knows just what
        // the file holds. The table opened next then finds its recents through the service and not
        // from memory.
        ASSERT_TRUE(defaults->synchronize());
        defaults = std::make_shared<foundation::UserDefaults>("standard", path);
        open();
    }
    // The first hit of the text on the sample service, as the search sheet finds it.
    OVDSearchResultDisplayablePtr found(const std::string& text) {
        const auto search = OVDSearchFactory::shared()->searchWithRequest(
            std::make_shared<OVSearchRequest>(text, testsupport::sampleVenue(), 20));
        OVDSearchResultDisplayablePtr first;
        bool finished = false;
        // The search ends either with an error or through the second handler, so both set
        // finished. The handlers write to locals by reference, and the wait below keeps those
        // alive until then.
        search->startWithCompletionHandler(
            [&](const OVSearch::Hits& hits, const foundation::ErrorPtr& error) {
                EXPECT_EQ(error, nullptr) << text;
                for (const auto& hit : hits)
                    if (!first) first = std::dynamic_pointer_cast<OVDSearchResultDisplayable>(hit);
                finished = finished || error;
            },
            [&] { finished = true; });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return finished; })) << text;
        EXPECT_TRUE(first) << "nothing found for " << text;
        // Null if nothing was found, after the test has been marked as failed.
        return first;
    }
    void choose(const OVDSearchResultDisplayablePtr& result, double time) {
        // The time is explicit, so the order of the recents does not depend on how fast the test
        // runs.
        table->addRecentWith(result, foundation::Date(time));
    }
    // Goes through the rows of each section but takes titles from result cells alone, so the
    // shortcuts row adds nothing and the same check works with and without it.
    std::vector<std::string> shownTitles() {
        settle();
        std::vector<std::string> titles;
        auto& tableView = *table->ovdTableView();
        for (int section = 0; section < tableView.numberOfSections(); ++section)
            for (int row = 0; row < tableView.numberOfRowsInSection(section); ++row)
                if (const auto cell = std::dynamic_pointer_cast<OVDSheetSearchResultCell>(
                        tableView.cellForRowAtIndexPath({section, row})))
                    titles.push_back(cell->titleLabel()->text().value_or(""));
        return titles;
    }
    // Tells the recents query from ordinary text searches on the same path by its id: terms. A
    // query made of tags alone has just mac: terms and is not counted, so tests that use this need
    // a recent of another kind.
    std::vector<std::string> recentsQueries() {
        std::vector<std::string> queries;
        for (const auto& request : service.server().requests())
            if (request.path == "/api/locations/venue-1/search") {
                const samples::QueryString query(request.query);
                const auto q = query.parameters().find("q");
                if (q != query.parameters().end() && q->second.find("id:") != std::string::npos)
                    queries.push_back(q->second);
            }
        return queries;
    }
    void tapRow(const IndexPath& indexPath) {
        settle();
        const auto cell = table->ovdTableView()->cellForRowAtIndexPath(indexPath);
        // A failed assertion leaves this helper but not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(cell);
        // A real touch at the middle of the row, so hit testing and selection in the table run as
        // they would for a finger. Both phases carry the same touch number.
        const auto point = middleOf(*cell);
        touch(1, ui::TouchPhase::Began, point);
        touch(1, ui::TouchPhase::Ended, point);
    }

    // Declared before the table, so the service outlives it when the members are destroyed.
    samples::SampleEditorService service;
    OVDSearchFactory::Scope searchFactory;
    OVDRecentItemFactory::Scope recentItemFactory;
    OVDAnalyticsManager::Scope analytics;
    std::shared_ptr<SearchEventRecorder> events = std::make_shared<SearchEventRecorder>();
    std::shared_ptr<SheetRecorder> sheet = std::make_shared<SheetRecorder>();
    std::string path;
    std::shared_ptr<foundation::UserDefaults> defaults;
    std::shared_ptr<OVDSheetSearchRecentsTableViewController> table;
};

TEST_F(RecentsTable, ChoicesSurviveARestartNewestFirst) {
    open();
    EXPECT_TRUE(recentsQueries().empty()) << "nothing stored, nothing searched";
    EXPECT_EQ(table->ovdTableView()->numberOfSections(), 1) << "the shortcuts only";

    // These are plain text searches on the same service. They carry no id: term and so do not show
    // up in recentsQueries().
    const auto kitchen = found("Kitchen");
    const auto wheelchair = found("Wheelchair 1");
    const auto cafe = found("Café");
    choose(kitchen, 10);
    choose(wheelchair, 20);
    choose(cafe, 30);
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Café", "Wheelchair 1", "Kitchen"})) << "shown at once";

    restart();
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Café", "Wheelchair 1", "Kitchen"}));
    // Just one query although two tables were opened, because the first had nothing stored.
    ASSERT_EQ(recentsQueries().size(), 1u);
    // The terms follow the recents from newest to oldest: the café is 204, then the tag, then the
    // kitchen, 106. The check looks for this group inside the query, so the query may say more
    // around it.
    EXPECT_NE(recentsQueries()[0].find(R"((id:"204" OR mac:"AC233F000001" OR id:"106"))"), std::string::npos)
        << recentsQueries()[0];

    choose(kitchen, 40);
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Kitchen", "Café", "Wheelchair 1"})) << "chosen again: in front";
    for (const auto& [text, time] : std::vector<std::pair<std::string, double>>{
             {"Library", 50}, {"Studio", 60}, {"Projector", 70}}) // a sixth choice drops the oldest
        choose(found(text), time);
    // The six choices are down to five because "Wheelchair 1", with time 20, was the oldest.
    const std::vector<std::string> five = {"Projector", "Studio", "Library", "Kitchen", "Café"};
    EXPECT_EQ(shownTitles(), five);
    restart();
    EXPECT_EQ(shownTitles(), five) << "the stored list and the shown one hold the same five";
    EXPECT_EQ(defaults->arrayForKey("OVDSheetSearchRecents-venue-1")->size(), 5u);
}

TEST_F(RecentsTable, ANearbyResultIsRememberedAsItsPlacemark) {
    open();
    // Wraps the placemark together with a distance. What gets stored must be the placemark's own
    // key, or the query after the restart would not find the kitchen again.
    auto nearby = std::make_shared<OVPlacemarkResult>();
    nearby->setPlacemark(std::dynamic_pointer_cast<OVPlacemark>(found("Kitchen")));
    nearby->setDistance(12);
    choose(nearby, 10);
    restart();
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Kitchen"})) << "a recent that outlives the app";
}

TEST_F(RecentsTable, ARecentThatIsGoneDropsOutAndTheOthersKeepTheirOrder) {
    open();
    choose(found("Kitchen"), 10);
    // Made here and unknown to the service, so its key is stored but finds nothing after the
    // restart. It sits between the two others to show that the gap closes without a change of
    // order.
    choose(facility("999", "generic", "Demolished"), 20);
    choose(found("Café"), 30);
    restart();
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Café", "Kitchen"}));
}

TEST_F(RecentsTable, ANetworkErrorLeavesNoRecentsAndEndsLoading) {
    open();
    choose(found("Kitchen"), 10);
    // Set after found(), because ordinary searches use the same path and would be refused as well.
    service.server().reply("GET", "/api/locations/venue-1/search", {.status = 403, .body = "{}"});
    testsupport::LogCapture log;
    restart();
    EXPECT_TRUE(shownTitles().empty());
    EXPECT_FALSE(table->ovdTableView()->isLoading());
    EXPECT_EQ(log.countContaining("network error trying to get recent objects:"), 1u);
    // One section means the shortcuts alone: a failed search does not leave an empty recents
    // section behind.
    EXPECT_EQ(table->ovdTableView()->numberOfSections(), 1);
}

TEST_F(RecentsTable, StoredRecentsWithoutUsableKeysSearchNothing) {
    // Built by the constructor, which accepts an empty key, and written straight into the
    // defaults, because a normal choice would not produce such an entry.
    OVDSheetSearchRecentItem blank("", OVDSheetSearchRecentTypePlacemark, foundation::Date(1));
    defaults->setObject(JSON::array({foundation::UserDefaults::valueOfData(
                            *foundation::KeyedArchiver::archivedDataWithRootObject(blank))}),
                        "OVDSheetSearchRecents-venue-1");
    // Returns normally although no request is sent, so loading must also end when there is nothing
    // to search for.
    open();
    EXPECT_TRUE(recentsQueries().empty());
    EXPECT_EQ(table->ovdTableView()->numberOfSections(), 1) << "no recents section";
}

TEST_F(RecentsTable, TapsReachTheSheet) {
    open();
    choose(found("Kitchen"), 10);
    // Section 0 is the row of shortcuts. It can be neither highlighted nor selected as a row,
    // since its shortcuts report taps through amenitiesCell.
    EXPECT_FALSE(table->shouldHighlightRowAtIndexPath(*table->ovdTableView(), {0, 0}));
    EXPECT_EQ(table->willSelectRowAtIndexPath(*table->ovdTableView(), {0, 0}), std::nullopt);

    // The recents are section 1 as long as the shortcuts are shown.
    tapRow({1, 0});
    ASSERT_EQ(sheet->selections.size(), 1u);
    EXPECT_EQ(titlesOf(sheet->selections[0]), (std::vector<std::string>{"Kitchen"}));
    EXPECT_EQ(sheet->types[0], OVDSheetSearchResultTypeResult);
    // The tap is tracked as a search event whose query has nothing before the dash, just the title
    // of the recent.
    EXPECT_EQ(events->queries, (std::vector<std::string>{" - Kitchen"}));

    const auto cell =
        std::dynamic_pointer_cast<OVDSheetSearchAmenitiesCell>(table->ovdTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    // Calls the cell's callback directly with a shortcut's index. There are at most eight
    // shortcuts, at 0 to 7, so index 8 must not reach the sheet, and the count below stays at one.
    table->amenitiesCell(*cell, 2);
    table->amenitiesCell(*cell, 8); // past the shortcuts
    ASSERT_EQ(sheet->amenities.size(), 1u);
    // Compares pointers: the sheet gets the data source's own item, which placemarksForAmenity can
    // then resolve.
    EXPECT_EQ(sheet->amenities[0], table->dataSource()->amenityAtIndex(2));
    EXPECT_FALSE(table->dataSource()->placemarksForAmenity(sheet->amenities[0]).empty());
    EXPECT_TRUE(table->tableViewRetryButtonTapped(*table->ovdTableView())) << "handled by doing nothing";
}

TEST_F(RecentsTable, WithoutShortcutsTheRecentsComeFirstWithTheirHeader) {
    open();
    choose(found("Kitchen"), 10);
    // Opens a second table on the same defaults object, so the choice is there without writing the
    // file first.
    open(std::nullopt);
    auto& tableView = *table->ovdTableView();
    // The recents have moved up to section 0, so the header, height and tap checks below use that
    // index. Section numbers depend on whether there are shortcuts.
    ASSERT_EQ(tableView.numberOfSections(), 1);
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Kitchen"}));
    EXPECT_EQ(table->heightForHeaderInSection(tableView, 0), 25);
    EXPECT_TRUE(table->viewForHeaderInSection(tableView, 0));
    EXPECT_EQ(table->estimatedHeightForRowAtIndexPath(tableView, {0, 0}), 64);
    // The same touch that would hit the shortcuts row in other tests must now select a recent.
    tapRow({0, 0});
    ASSERT_EQ(sheet->selections.size(), 1u);
    EXPECT_EQ(titlesOf(sheet->selections[0]), (std::vector<std::string>{"Kitchen"}));
}

// A host may give the facility placemarks once the table shows: the
// shortcuts row comes at once, above the recents.
TEST_F(RecentsTable, ShortcutsGivenWhileTheTableShowsComeAtOnce) {
    open(std::nullopt);
    auto& tableView = *table->ovdTableView();
    ASSERT_EQ(tableView.numberOfSections(), 0) << "no shortcuts and no recents yet";
    table->setFacilityPlacemarks(mapscreentests::sampleFacilities(), mapscreentests::sampleFacilityTypes());
    // Checked before settle(), so the section has to appear during the call itself and not with a
    // later layout.
    ASSERT_EQ(tableView.numberOfSections(), 1);
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<OVDSheetSearchAmenitiesCell>(tableView.cellForRowAtIndexPath({0, 0})));
}

TEST_F(RecentsTable, BuildingNeedsAnApplicationAndAChoiceNeedsAResult) {
    // A table without an application cannot be built, as its recents are stored and searched per
    // application.
    EXPECT_THROW(OVDSheetSearchRecentsTableViewController(nullptr, defaults), foundation::Exception);
    open();
    EXPECT_THROW(table->addRecentWith(nullptr, foundation::Date(1)), foundation::Exception);
    // The refused choice must leave nothing behind in the stored list.
    EXPECT_TRUE(table->getPersistedRecentsItems().empty());
}

TEST_F(RecentsTable, Snapshot) {
    open();
    choose(found("Wheelchair 1"), 10);
    choose(found("Kitchen"), 20);
    choose(found("Café"), 30);
    restart();
    // Set on the data source and not through the table, so the reload that follows is needed for
    // the rows to pick up the floor names.
    table->dataSource()->setMapsByKey(mapscreentests::sampleMapsByKey());
    table->ovdTableView()->reloadData();
    EXPECT_SNAPSHOT(*picture(), "recents-table", 8);
}

} // namespace
