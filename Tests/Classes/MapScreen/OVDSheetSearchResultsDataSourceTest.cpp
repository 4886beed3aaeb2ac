// The rows of the search sheet's results tables over the sample building:
// merging the server's and the nearby search's hits, the category rows of
// the current floor, the row about nothing found on it, names of building
// and floor, and the rows a table shows as the floor changes.

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultsDataSource.h"

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchNoCurrentFloorResultsCell.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultCell.h"
#include "Platform/Foundation/Error.h"
#include "Platform/UI/Lists/TableView.h"
#include "Tests/Classes/MapScreen/AmenityFixture.h"
#include "Tests/Classes/MapScreen/SampleSearchPositions.h"
#include "Tests/Classes/MapScreen/SampleSearchResults.h"
#include "Tests/Support/LogCapture.h"
#include "controls/Helpers/FontOVDFormView.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace mapscreentests;
using Results = OVDSheetSearchResultsDataSource::Results;

// Forwards to the sample building's location maker. The tests differ in the floor they pass; the
// coordinates place the user somewhere on it.
OVLocationPtr at(const std::string& map, double x, double y) { return testsupport::sampleLocationAt(map, x, y); }

// Ground floor first, then upstairs. The order matters: the source keeps it inside a category, so
// RowRangesFollowOneAnother can expect "floor-1" before "floor-2" for the two meeting rooms.
std::vector<OVPlacemarkPtr> placemarksOnBothFloors() {
    auto placemarks = placemarksOn("floor-1");
    const auto upstairs = placemarksOn("floor-2");
    placemarks.insert(placemarks.end(), upstairs.begin(), upstairs.end());
    return placemarks;
}

// Looks up each id in the sample building and keeps the order given, so a test decides the order
// in which the server is supposed to have answered.
Results hits(const std::vector<std::string>& ids) {
    Results found;
    for (const auto& id : ids) found.push_back(placemarkWithId(id));
    return found;
}

// An answer with only the server's part. A test that wants a nearby part or a nearby error sets it
// on the returned object before handing it to the source, because the source merges both parts in
// setCombinedResults.
OVDSheetSearchCombinedResultsPtr serverAnswer(const std::string& query, Results results) {
    return std::make_shared<OVDSheetSearchCombinedResults>(query, std::move(results), nullptr);
}

std::vector<std::string> titles(const Results& results) {
    std::vector<std::string> found;
    for (const auto& result : results) found.push_back(result->searchTitleText());
    return found;
}

// The floor of each result in row order, which tells results with equal titles apart. A result
// that belongs to no map, such as an unplaced tag, reads "none".
std::vector<std::string> floors(const Results& results) {
    std::vector<std::string> found;
    for (const auto& result : results) found.push_back(result->mapKeyIdentifier().value_or("none"));
    return found;
}

class ResultsDataSource : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with an empty source. Within a
    // test the source is shared, which is why the tests that loop over cases set every input again
    // on each pass.
    std::shared_ptr<OVDSheetSearchResultsDataSource> source =
        std::make_shared<OVDSheetSearchResultsDataSource>(OVDSheetSearchResultTypeResult, testsupport::sampleVenue());
};

// Before the first answer there are no rows of either kind, so both first indexes are absent. The
// source made without arguments has the same type but no venue, which BuildingAndFloorText relies
// on for its last check.
TEST_F(ResultsDataSource, StartsEmpty) {
    EXPECT_TRUE(source->results().empty());
    EXPECT_FALSE(source->aggResults());
    EXPECT_EQ(source->type(), OVDSheetSearchResultTypeResult);
    EXPECT_EQ(source->appKey()->identifier(), "venue-1");
    EXPECT_FALSE(source->mapsByEditorKey());
    EXPECT_FALSE(source->currentFloorKeyIdentifier());
    EXPECT_FALSE(source->firstResultIndex());
    EXPECT_FALSE(source->firstTypeNameIndex());
    const auto plain = std::make_shared<OVDSheetSearchResultsDataSource>();
    EXPECT_EQ(plain->type(), OVDSheetSearchResultTypeResult);
    EXPECT_FALSE(plain->appKey());
}

// Category rows: placemark types of the current floor whose names begin
// with the query, in any letter case, from three characters on.
TEST_F(ResultsDataSource, CategoryRowsOfTheCurrentFloor) {
    struct Case {
        std::string selected; // "": no selected map
        std::string located;  // "": no location
        std::string query;
        std::vector<std::string> categories;
    };
    // The current floor is the selected map's, and only without one the location's. "ca" has two
    // characters and finds nothing, "caf" has three and finds "Café". Three blanks are long enough
    // but still match no category.
    const std::vector<Case> cases = {
        {"floor-2", "", "ca", {}},
        {"floor-2", "", "caf", {"Café"}},
        {"floor-2", "", "CAF", {"Café"}},
        {"floor-1", "", "caf", {}}, // the selected map's café is upstairs
        {"floor-1", "", "toi", {"Toilets"}},
        {"floor-1", "", "mee", {"Meeting room"}},
        {"floor-1", "", "off", {"Office"}},
        {"floor-1", "", "   ", {}},
        {"floor-1", "", "", {}},
        {"floor-2", "floor-1", "lab", {}}, // the selected map wins over the location
        {"", "floor-2", "caf", {"Café"}},
        {"", "", "caf", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected + " / " + c.located + " / '" + c.query + "'");
        // Both the map and the location are set on every pass, with null where the case has none,
        // because otherwise the floor of the case before would still count.
        source->setSelectedMapKey(c.selected.empty() ? nullptr : sampleMapKey(c.selected), placemarksOnBothFloors());
        source->setCurrentLocation(c.located.empty() ? nullptr : at(c.located, 20, 10));
        // The answer carries no results, so any row there is must be a category row. That is why
        // the first category is expected at row 0 and no first result index at all.
        source->setCombinedResults(serverAnswer(c.query, {}));
        EXPECT_EQ(source->matchingTypeNames(), c.categories);
        EXPECT_EQ(source->hasMatchingTypes(), !c.categories.empty());
        // Without a category there is no row 0 to ask about, so the checks below apply only to
        // cases that have one.
        if (c.categories.empty()) continue;
        EXPECT_EQ(source->firstTypeNameIndex(), 0);
        EXPECT_EQ(source->resultTypeAtIndexPath({0, 0}), OVDSheetSearchResultTypeCategory);
        EXPECT_FALSE(source->firstResultIndex());
    }
}

// Every restroom is under the first restroom category with text; a
// placemark without a type name, or a restroom met before any category
// name, is logged and left out.
TEST_F(ResultsDataSource, RestroomsFormOneCategory) {
    // A restroom whose category is missing. It stands first in the list below, before any restroom
    // has given the group its name, so there is no key to file it under.
    auto nameless = placemarkWithId("112");
    nameless->setTypeCategory(std::nullopt);
    auto washroom = placemarkWithId("111");
    // A restroom with a category name of its own. It still lands under "Toilets", because
    // placemark 110 comes before it and has already named the group.
    washroom->setTypeCategory("Washrooms");
    auto untyped = placemarkWithId("117");
    // A type name of one blank counts as none: the placemark is dropped rather than filed under a
    // blank key.
    untyped->setTypeName(" ");
    testsupport::LogCapture log;
    // The order is the point of this list. 112 has no key yet and is left out, 110 opens
    // "Toilets", 111 and 303 join it, 117 is dropped for its blank type, and 114 opens "Lift". Of
    // six placemarks four remain, in two groups.
    source->setSelectedMapKey(sampleMapKey("floor-1"), std::vector<OVPlacemarkPtr>{
                                                           nameless,
                                                           placemarkWithId("110"),
                                                           washroom,
                                                           untyped,
                                                           placemarkWithId("303"),
                                                           placemarkWithId("114"),
                                                       });
    const auto& grouped = source->mapPlacemarksByTypeName();
    ASSERT_EQ(grouped.size(), 2u);
    ASSERT_EQ(grouped.count("Toilets"), 1u);
    // The group keeps the order of the list, and "Washrooms" appears nowhere as a key, which the
    // group count of two has already shown.
    EXPECT_EQ(titles(Results(grouped.at("Toilets").begin(), grouped.at("Toilets").end())),
              (std::vector<std::string>{"Women's toilet", "Men's toilet", "Toilets"}));
    EXPECT_EQ(grouped.at("Lift").size(), 1u);
    // Exactly one message for each placemark left out: a count of two would mean that a placemark
    // which was filed had been logged as well.
    EXPECT_EQ(log.countContaining("no type name key for <Placemark name=Accessible toilet"), 1u);
    EXPECT_EQ(log.countContaining("dropping <Placemark name=Printer"), 1u);
    EXPECT_EQ(log.countContaining(", no placemark typeName"), 1u);

    // No placemarks at all empties the groups instead of keeping those of the floor before, while
    // the selected key still changes.
    source->setSelectedMapKey(sampleMapKey("floor-2"), std::nullopt);
    EXPECT_TRUE(source->mapPlacemarksByTypeName().empty());
    EXPECT_EQ(source->selectedMapKey()->identifier(), "floor-2");
}

// The nearby results come first, in their order; then the server's hits by
// title in any letter case (equal titles in the server's order), without
// the placemarks the nearby search listed.
TEST_F(ResultsDataSource, NearbyResultsFirstThenTheServersHitsByTitle) {
    // Lower case on purpose. Compared byte by byte, "a" (97) would sort behind "M" (77) and "W"
    // (87); ignoring case, this title comes first among the server's hits.
    auto lowerCase = placemarkWithId("112");
    lowerCase->setName("accessible toilet");
    // Six hits, two of which (110 and 206) the nearby search lists too. Left for the server's part
    // are the tag, 207, 112 and 111, which sort to "accessible toilet", 207, 111 and "Wheelchair
    // 1". With the two nearby ones in front that makes six rows.
    const Results server = {unplacedTag(0), placemarkWithId("207"), placemarkWithId("110"),
                            lowerCase,      placemarkWithId("111"), placemarkWithId("206")};
    auto answer = serverAnswer("toilet", server);
    answer->setLocalResults({nearbyResult("110", 4), nearbyResult("206", 25)});
    source->setCombinedResults(answer);
    EXPECT_EQ(titles(source->results()),
              (std::vector<std::string>{"Women's toilet", "Women's toilet", "accessible toilet", "Men's toilet",
                                        "Men's toilet", "Wheelchair 1"}));
    // Tells the two rows titled "Men's toilet" apart: 207 from floor-2 stands before 111 from
    // floor-1, as the server sent them. The sort therefore has to be stable.
    EXPECT_EQ(floors(source->results()),
              (std::vector<std::string>{"floor-1", "floor-2", "floor-1", "floor-2", "floor-1", "none"}));
    // The distances show that the rows are the nearby search's own objects and not the server's
    // placemarks for the same places.
    EXPECT_EQ(source->results()[0]->distanceToUser(), 4);
    EXPECT_EQ(source->results()[1]->distanceToUser(), 25);
    EXPECT_EQ(source->aggResults(), answer);
    EXPECT_EQ(source->firstResultIndex(), 0);
    EXPECT_EQ(source->lastResultIndex(), 5);

    // A failed nearby search leaves the server's hits alone.
    answer = serverAnswer("toilet", server);
    // Nearby results are set together with the error, so this also checks that the error outweighs
    // them: 110 is neither moved to the front nor taken out of the server's hits.
    answer->setLocalResults({nearbyResult("110", 4)});
    answer->setLocalError(foundation::Error::make("Test", 1));
    source->setCombinedResults(answer);
    EXPECT_EQ(titles(source->results()),
              (std::vector<std::string>{"accessible toilet", "Men's toilet", "Men's toilet", "Wheelchair 1",
                                        "Women's toilet", "Women's toilet"}));
    // The titles cannot show this, since both versions of 110 have the same one. In the server's
    // order 110 (index 2) comes before 206 (index 5), so it is the first of the two "Women's
    // toilet" rows, at index 4.
    EXPECT_EQ(source->results()[4], server[2]) << "the server's placemark, not the nearby result";
}

// The row about nothing found on the current floor: shown exactly when
// every result lies on a known other floor.
TEST_F(ResultsDataSource, NoResultsOnTheCurrentFloor) {
    struct Case {
        std::string name;
        Results results;
        std::string selected;
        std::string located;
        bool notice;
    };
    // One result on the current floor is enough to hide the notice, and so is one whose floor is
    // unknown. Without a current floor, or without results, there is no notice either. In the
    // annex case the selected map counts and not the location: 303 lies there.
    const std::vector<Case> cases = {
        {"all upstairs", hits({"201", "204"}), "floor-1", "", true},
        {"one here", hits({"201", "106"}), "floor-1", "", false},
        {"a tag without a map", {placemarkWithId("201"), unplacedTag(1)}, "floor-1", "", false},
        {"no current floor", hits({"201", "204"}), "", "", false},
        {"nothing found", {}, "floor-1", "", false},
        {"the location's floor", hits({"201", "204"}), "", "floor-1", true},
        {"in the annex", hits({"201", "303"}), "annex-1", "floor-2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No placemarks are passed, so there are no category rows, and only the notice can move
        // the results down.
        source->setSelectedMapKey(c.selected.empty() ? nullptr : sampleMapKey(c.selected), std::nullopt);
        source->setCurrentLocation(c.located.empty() ? nullptr : at(c.located, 3, 11));
        source->setCombinedResults(serverAnswer("library", c.results));
        EXPECT_EQ(source->shouldShowNoResultsOnCurrentFloor(), c.notice);
        // With two results and the notice the results are rows 1 to 2 (1 + 2 - 1); without it they
        // are rows 0 to 1.
        const int shift = c.notice ? 1 : 0;
        if (!c.results.empty()) {
            EXPECT_EQ(source->firstResultIndex(), shift);
            EXPECT_EQ(source->lastResultIndex(), shift + int(c.results.size()) - 1);
        }
        if (c.notice) {
            // The row's type alone does not give the notice away, since it reads as an ordinary
            // result. Whoever handles a row has to look at whether it has results.
            EXPECT_FALSE(source->resultsAtIndexPath({0, 0})) << "the notice row stands for nothing";
            EXPECT_EQ(source->resultTypeAtIndexPath({0, 0}), OVDSheetSearchResultTypeResult);
        }
    }
}

// Notice, categories and results together: the ranges follow one another.
TEST_F(ResultsDataSource, RowRangesFollowOneAnother) {
    source->setSelectedMapKey(sampleMapKey("floor-1"), placemarksOnBothFloors());
    // Both hits lie upstairs and "mee" begins "Meeting room", so every kind of row is present: the
    // notice at 0, the category at 1 and the results at 2 and 3.
    source->setCombinedResults(serverAnswer("mee", hits({"203", "209"})));
    EXPECT_TRUE(source->shouldShowNoResultsOnCurrentFloor());
    EXPECT_EQ(source->matchingTypeNames(), (std::vector<std::string>{"Meeting room"}));
    EXPECT_EQ(source->firstTypeNameIndex(), 1);
    EXPECT_EQ(source->lastTypeNameIndex(), 1);
    EXPECT_EQ(source->firstResultIndex(), 2);
    EXPECT_EQ(source->lastResultIndex(), 3);

    // A category row stands for all its placemarks, on every floor.
    const auto category = source->resultsAtIndexPath({0, 1});
    ASSERT_TRUE(category);
    EXPECT_EQ(floors(*category), (std::vector<std::string>{"floor-1", "floor-2"}));
    EXPECT_EQ(source->resultTypeAtIndexPath({0, 1}), OVDSheetSearchResultTypeCategory);
    // Row 3 minus the first result index 2 gives the second result by title.
    const auto result = source->resultsAtIndexPath({0, 3});
    ASSERT_TRUE(result);
    EXPECT_EQ(titles(*result), (std::vector<std::string>{"Training room"}));
    EXPECT_EQ(source->resultTypeAtIndexPath({0, 3}), OVDSheetSearchResultTypeResult);
    // One past the last row yields nothing, so a row number from before a change can be asked for
    // without reading past the results.
    EXPECT_FALSE(source->resultsAtIndexPath({0, 4}));
}

TEST_F(ResultsDataSource, BuildingAndFloorText) {
    auto maps = sampleMapsByKey();
    // A map that is known by its key but has neither a name nor a building, unlike "roof", which
    // is in no map at all.
    auto nameless = std::make_shared<OVMap>();
    nameless->setKey(sampleMapKey("basement"));
    maps[nameless->key()] = nameless;
    // Without a building the text is the floor's name alone, with no dash before it: "Annex hall".
    maps.at(sampleMapKey("annex-1"))->setGroupName(std::nullopt);
    source->setMapsByEditorKey(maps);
    struct Case {
        std::optional<std::string> map;
        std::optional<std::string> text;
        std::string warning;
    };
    // An identifier that cannot be named yields an empty text, while an empty or absent identifier
    // yields no text at all. The two warnings differ only in the hyphen of "building-floor", so
    // they are compared whole.
    const std::vector<Case> cases = {
        {"floor-2", "Main building - First floor", ""},
        {"annex-1", "Annex hall", ""},
        {"roof", "", "couldn't generate a building floor string"},
        {"basement", "", "couldn't generate a building-floor string"},
        {"", std::nullopt, "couldn't generate a building floor string"},
        {std::nullopt, std::nullopt, "couldn't generate a building floor string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map.value_or("(none)"));
        // A new capture for each case, so that the list compared below holds that case's messages
        // only: one warning, or none.
        testsupport::LogCapture log;
        EXPECT_EQ(source->buildingFloorTextWithMapKeyIdentifier(c.map), c.text);
        EXPECT_EQ(log.texts(), c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    }
    // Without a venue there is no text, even though floor-1 is among the maps.
    const auto appless = std::make_shared<OVDSheetSearchResultsDataSource>();
    appless->setMapsByEditorKey(maps);
    EXPECT_EQ(appless->buildingFloorTextWithMapKeyIdentifier("floor-1"), std::nullopt);
}

// The maps name building and floor of the results and of the grouped
// placemarks, whichever came first; asset tags stay as they are.
TEST_F(ResultsDataSource, MapsNameBuildingAndFloor) {
    // Placemarks and results are handed over before the maps here, and after them further down,
    // because the names have to appear in either order.
    source->setSelectedMapKey(sampleMapKey("floor-1"), placemarksOn("floor-1"));
    auto answer = serverAnswer("toilet", {placemarkWithId("303"), unplacedTag(0)});
    answer->setLocalResults({nearbyResult("206", 12)});
    source->setCombinedResults(answer);
    EXPECT_EQ(source->results()[0]->searchSubText(), "") << "no names before the maps";

    // No new answer follows: setting the maps has to name what the source already holds, both the
    // results and the grouped placemarks.
    source->setMapsByEditorKey(sampleMapsByKey());
    EXPECT_EQ(source->results()[0]->searchSubText(), "Main building - First floor");
    EXPECT_EQ(source->results()[1]->searchSubText(), "Annex - Annex hall");
    EXPECT_EQ(source->mapPlacemarksByTypeName().at("Toilets").front()->mapName(), "Ground floor");

    // From here on the maps are known, so new placemarks and new results are named as they arrive.
    source->setSelectedMapKey(sampleMapKey("floor-2"), placemarksOn("floor-2"));
    EXPECT_EQ(source->mapPlacemarksByTypeName().at("Café").front()->mapGroupName(), "Main building");
    source->setCombinedResults(serverAnswer("lib", hits({"201"})));
    EXPECT_EQ(source->results()[0]->searchSubText(), "Main building - First floor");
}

// MARK: - In a table

class ResultsTable : public AmenityFixture {
protected:
    void SetUp() override {
        AmenityFixture::SetUp();
        initializeFonts();
        // No controller takes part in these tests, so the fixture registers both kinds of cell and
        // sets the row heights itself. The cells have to be registered before the first reload
        // asks for them.
        table->registerClass<OVDSheetSearchResultCell>(OVDSheetSearchResultCell::reuseIdentifier());
        table->registerClass<OVDSheetSearchNoCurrentFloorResultsCell>(
            OVDSheetSearchNoCurrentFloorResultsCell::resuseIdentifier());
        table->setRowHeight(ui::TableViewAutomaticDimension);
        table->setEstimatedRowHeight(64);
        table->setDataSource(source);
        // High enough for the few rows of these tests. rows() reads only the cells on screen, so a
        // row below the edge would be left out of its list.
        window->setFrame({0, 0, 390, 700});
        table->setFrame(window->bounds());
        window->addSubview(table);
        source->setMapsByEditorKey(sampleMapsByKey());
    }
    // What each row shows after a reload: its title, or the notice.
    std::vector<std::string> rows() {
        // The source is driven directly, so the table is reloaded here to make its cells match the
        // source's present state before they are read.
        table->reloadData();
        settle();
        std::vector<std::string> shown;
        for (const auto& cell : table->visibleCells()) {
            if (const auto notice = std::dynamic_pointer_cast<OVDSheetSearchNoCurrentFloorResultsCell>(cell))
                shown.push_back(notice->titleLabel()->text().value_or("(blank notice)"));
            else if (const auto row = std::dynamic_pointer_cast<OVDSheetSearchResultCell>(cell))
                shown.push_back(row->titleLabel()->text().value_or("(blank)"));
        }
        return shown;
    }

    std::shared_ptr<OVDSheetSearchResultsDataSource> source =
        std::make_shared<OVDSheetSearchResultsDataSource>(OVDSheetSearchResultTypeResult, testsupport::sampleVenue());
    std::shared_ptr<ui::TableView> table = std::make_shared<ui::TableView>();
};

// The user walks upstairs while results are shown (no map selected): the
// notice goes, the floor's categories come, and every row still shows its
// own result.
TEST_F(ResultsTable, WalkingToAnotherFloorKeepsEveryRowOnItsResult) {
    // Placemarks without a selected map: they are grouped all the same, and the location alone
    // decides which floor is the current one.
    source->setSelectedMapKey(nullptr, placemarksOnBothFloors());
    source->setCurrentLocation(at("floor-1", 3, 11));
    // The server sends 209 before 202, but the rows are sorted by title: "Quiet room", then
    // "Training room".
    source->setCombinedResults(serverAnswer("qui", hits({"209", "202"})));
    EXPECT_EQ(rows(), (std::vector<std::string>{"No results for 'qui' on Main building - Ground floor.", "Quiet room",
                                                "Training room"}));
    source->setCurrentLocation(at("floor-1", 30, 16));
    EXPECT_TRUE(source->shouldShowNoResultsOnCurrentFloor()) << "the same floor";
    source->setCurrentLocation(at("floor-2", 5, 11));
    EXPECT_FALSE(source->shouldShowNoResultsOnCurrentFloor());
    EXPECT_EQ(source->firstTypeNameIndex(), 0);
    EXPECT_EQ(source->firstResultIndex(), 1);
    // The first "Quiet room" is the category, the second the placemark. There are three rows
    // before and after the walk, so the count alone would not reveal a result shown one row off.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Quiet room", "Quiet room", "Training room"}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
}

// The map screen switches floors while results are shown: the rows follow
// the floor now selected rather than naming the one before.
TEST_F(ResultsTable, ANewSelectedMapDerivesTheRowsForIt) {
    source->setSelectedMapKey(sampleMapKey("floor-1"), placemarksOn("floor-1"));
    source->setCombinedResults(serverAnswer("caf", hits({"204"})));
    EXPECT_EQ(rows(), (std::vector<std::string>{"No results for 'caf' on Main building - Ground floor.", "Café"}));
    // The answer is not set again. The source has to work out the notice and the categories anew
    // from the results it holds.
    source->setSelectedMapKey(sampleMapKey("floor-2"), placemarksOn("floor-2"));
    EXPECT_FALSE(source->shouldShowNoResultsOnCurrentFloor());
    EXPECT_EQ(source->matchingTypeNames(), (std::vector<std::string>{"Café"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Café", "Café"}));
    // Both rows are titled "Café", so the subtitle has to prove that the first one is the
    // category.
    const auto category = std::dynamic_pointer_cast<OVDSheetSearchResultCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(category);
    EXPECT_EQ(category->subtitleLabel()->text(), "View 1 On Main building - First floor");

    // Selecting the same map again only regroups.
    source->setSelectedMapKey(sampleMapKey("floor-2"), placemarksOn("floor-2"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Café", "Café"}));
}

// The notice names the amenity in place of the query, or the query; a
// list without either leaves the notice as it comes.
TEST_F(ResultsTable, TheNoticeNamesTheOverrideOrTheQuery) {
    struct Case {
        // An ordinary member name: the word has its special meaning only after a member function's
        // or a class's declaration.
        std::optional<std::string> override;
        std::string query;
        std::string notice;
    };
    const std::vector<Case> cases = {
        {"Toilets", "", "No results for 'Toilets' on Main building - Ground floor."},
        {"Toilets", "toil", "No results for 'Toilets' on Main building - Ground floor."},
        {std::nullopt, "toil", "No results for 'toil' on Main building - Ground floor."},
        {std::nullopt, "", "(blank notice)"},
    };
    source->setSelectedMapKey(sampleMapKey("floor-1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        source->setNoResultsOnFloorOverrideMessage(c.override);
        // Both hits lie upstairs, so the notice is the first row in every case, also in the last
        // one, where it has no text to show.
        source->setCombinedResults(serverAnswer(c.query, hits({"206", "207"})));
        EXPECT_EQ(rows().front(), c.notice);
    }
}

TEST_F(ResultsTable, ClearedResultsShowNoSection) {
    source->setSelectedMapKey(sampleMapKey("floor-1"), placemarksOn("floor-1"));
    source->setCurrentLocation(at("floor-1", 3, 11));
    source->setCombinedResults(serverAnswer("toilet", hits({"206", "110"})));
    // 110 lies on the selected floor, so there is no notice. The three rows are the category
    // "Toilets" and the two hits.
    ASSERT_EQ(rows().size(), 3u);
    source->clearResults();
    EXPECT_TRUE(rows().empty());
    // No section at all rather than one section without rows.
    EXPECT_EQ(table->numberOfSections(), 0);
    EXPECT_TRUE(source->getAllResults().empty());
    EXPECT_FALSE(source->aggResults());
    EXPECT_FALSE(source->shouldShowNoResultsOnCurrentFloor());
    EXPECT_TRUE(source->matchingTypeNames().empty());
    EXPECT_FALSE(source->firstResultIndex());
    EXPECT_FALSE(source->lastTypeNameIndex());
    // What the rows are derived from stays.
    EXPECT_EQ(source->selectedMapKey()->identifier(), "floor-1");
    // Clearing drops the answer and the rows made from it but keeps floor, placemarks, location
    // and maps, so the next answer can be turned into rows without setting them again.
    EXPECT_FALSE(source->mapPlacemarksByTypeName().empty());
    EXPECT_TRUE(source->currentLocation());
    EXPECT_TRUE(source->mapsByEditorKey());
}

} // namespace
