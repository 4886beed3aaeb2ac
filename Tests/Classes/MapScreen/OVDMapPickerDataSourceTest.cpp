// The floor list of the map picker: buildings and floors in order, the
// building filter, search narrowing and the table changes it answers,
// rows, and the marks of the floor on screen and the user's floor.

#include "Classes/MapScreen/MapPicker/OVDMapPickerDataSource.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Exception.h"
#include "Tests/Classes/MapScreen/MapPickerFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using mapscreentests::groupedByBuilding;
using mapscreentests::pickerMap;
using mapscreentests::shownRows;
using Rows = std::vector<ui::IndexPath>;
using Sections = std::vector<int>;

// After SetUp the table has two sections: 0 is "Annex" with A1 and A2, 1 is "North Tower" with N1,
// N2 and N3. The index paths in the tests are counted from this state. A test that replaces the
// maps or the building filter calls show again before it reads the table, while a search goes
// through the helper, which applies only the difference.
class FloorList : public mapscreentests::MapPickerTableFixture {
protected:
    void SetUp() override {
        MapPickerTableFixture::SetUp();
        list->setAllMaps(groupedByBuilding(mapscreentests::towerAndAnnexMaps()));
        show(list);
    }
    // Narrows the list and applies its change to the table.
    OVDTableViewUpdate search(const std::optional<std::string>& text) {
        // The list has already changed when the update comes back, so the table must take it
        // before anything reads rows or searches again.
        OVDTableViewUpdate update = list->filterMapsForSearch(text);
        apply(update);
        return update;
    }
    OVMapPtr shownMap(const std::string& name) const {
        for (const auto& [building, floors] : *list->filteredMaps())
            for (const auto& map : floors)
                if (map->name() == name) return map;
        return nullptr;
    }

    std::shared_ptr<OVDMapPickerDataSource> list = std::make_shared<OVDMapPickerDataSource>();
};

// Case does not count, so "atrium" follows "Annex". "No Associated Building" precedes "North
// Tower" merely because a space sorts before "r". Floors go by level, not by the order in which
// they were given.
TEST_F(FloorList, BuildingsAlphabeticallyAndFloorsByLevel) {
    auto maps = mapscreentests::towerAndAnnexMaps();
    maps.push_back(pickerMap("Basement", "31", -1));
    maps.push_back(pickerMap("Roof", "41", 9, std::nullopt, "7"));
    maps.push_back(pickerMap("Main", "51", 0, "atrium", "atrium"));
    list->setAllMaps(groupedByBuilding(maps));
    show(list);
    EXPECT_EQ(list->mapGroupNames(), (std::vector<std::string>{"Annex", "atrium", "No Associated Building",
                                                               "North Tower", "Unnamed Building(7)"}))
        << "no special places for the buildings without names";
    EXPECT_EQ(shownRows(*table), "A1 A2 | Main | Basement | N1 N2 N3 | Roof");
}

// Sections and rows are numbered in the list as it was before the search. A building that goes as
// a whole is named in removedSections only.
struct SearchCase {
    std::optional<std::string> text;
    std::string shown;
    Sections removedSections;
    Rows removedRows;
};

// From the whole list, each search, then clearing it again: the table takes
// both changes and shows what the list holds; clearing brings back exactly
// what the search took away.
TEST_F(FloorList, SearchingAndClearingGiveTheChangesBetweenTheLists) {
    // For "2", A1 goes from section 0 and N1 and N3 from section 1, which gives {0, 0}, {1, 0} and
    // {1, 2}. For "a1", North Tower has no match and goes as section 1, while Annex stays and
    // loses only A2, its row 1.
    const std::vector<SearchCase> cases = {
        // No building name contains the digit: the floors that do stay.
        {"2", "A2 | N2", {}, {{0, 0}, {1, 0}, {1, 2}}},
        // A building whose name matches keeps every floor; the other goes
        // whole, without rows of its own.
        {"tower", "N1 N2 N3", {0}, {}},
        {"TOWER", "N1 N2 N3", {0}, {}},
        {"orth", "N1 N2 N3", {0}, {}},
        {"a1", "A1", {1}, {{0, 1}}},
        {"zzz", "", {0, 1}, {}},
        {"   ", "A1 A2 | N1 N2 N3", {}, {}},
        {"", "A1 A2 | N1 N2 N3", {}, {}},
        {std::nullopt, "A1 A2 | N1 N2 N3", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("search " + c.text.value_or("(none)"));
        const auto narrowed = search(c.text);
        EXPECT_EQ(narrowed.removedSections(), c.removedSections);
        EXPECT_EQ(narrowed.removedRows(), c.removedRows);
        EXPECT_TRUE(narrowed.addedSections().empty());
        EXPECT_TRUE(narrowed.addedRows().empty());
        EXPECT_EQ(shownRows(*table), c.shown);

        // Added rows are left out of the comparison here, since they need not equal the removed
        // ones: a building that comes back also lists its rows.
        const auto cleared = search(std::nullopt);
        EXPECT_EQ(cleared.addedSections(), c.removedSections);
        EXPECT_TRUE(cleared.removedSections().empty());
        EXPECT_TRUE(cleared.removedRows().empty());
        EXPECT_EQ(shownRows(*table), "A1 A2 | N1 N2 N3");
    }
}

// Going and coming back are not mirror images. "tower" takes Annex away as section 0 with no rows
// listed, but clearing adds section 0 together with its rows {0, 0} and {0, 1}.
TEST_F(FloorList, ClearingListsTheRowsOfEveryBuildingThatComesBack) {
    search("2");
    EXPECT_EQ(search(std::nullopt).addedRows(), (Rows{{0, 0}, {1, 0}, {1, 2}}));
    search("tower");
    const auto cleared = search(std::nullopt);
    EXPECT_EQ(cleared.addedSections(), Sections{0});
    EXPECT_EQ(cleared.addedRows(), (Rows{{0, 0}, {0, 1}}));
}

// "Hall 2" matches by its own name, so Ground and Upper stay although neither contains a 2. Annex
// and North Tower do not match by name and keep only A2 and N2.
TEST_F(FloorList, ABuildingWhoseNameMatchesKeepsAllItsFloors) {
    auto maps = mapscreentests::towerAndAnnexMaps();
    maps.push_back(pickerMap("Ground", "61", 0, "Hall 2", "hall"));
    maps.push_back(pickerMap("Upper", "62", 1, "Hall 2", "hall"));
    list->setAllMaps(groupedByBuilding(maps));
    show(list);
    search("2");
    EXPECT_EQ(shownRows(*table), "A2 | Ground Upper | N2");
}

// The update is the difference from the list shown last, not from the whole list, so a repeated
// search has nothing to report, even when nothing is shown.
TEST_F(FloorList, TheSameSearchAgainChangesNothing) {
    search("2");
    EXPECT_TRUE(search("2").isEmpty());
    search("zzz");
    EXPECT_TRUE(search("zzz").isEmpty());
    EXPECT_EQ(table->numberOfSections(), 0);
}

// The floors are sorted where they are kept, and the shown part is taken
// from the sorted floors: rows that stay through a search keep their cells,
// so the old and the new list must number the floors alike.
TEST_F(FloorList, FloorsGivenOutOfLevelOrderStayInStepWithTheTable) {
    const auto maps = mapscreentests::towerAndAnnexMaps();
    // This gives N3, A2, N1, A1, N2, so both buildings get their floors in the wrong order.
    list->setAllMaps(groupedByBuilding({maps[4], maps[1], maps[2], maps[0], maps[3]}));
    show(list);
    EXPECT_EQ(shownRows(*table), "A1 A2 | N1 N2 N3");
    // Most of these searches follow another without clearing in between, so one update can both
    // add and remove. From "tower" to "2", Annex returns with A2 while North Tower loses N1 and
    // N3.
    for (const auto& text : {"tower", "2", "", "n3", "a", "zzz", "1", "", " "}) {
        SCOPED_TRACE(text);
        search(text);
        std::string expected;
        // The expected text is built from the data source's own answers, in the format of
        // shownRows, so a table that has fallen out of step shows up as a difference.
        for (int section = 0; section < int(list->mapGroupNames().size()); ++section) {
            expected += section ? " |" : "";
            for (int row = 0; row < list->numberOfRowsInSection(*table, section); ++row)
                expected += " " + *list->mapForIndexPath({section, row})->name();
        }
        // Every row is written with a space before it, so the first character is dropped. An empty
        // text is kept as it is, because substr(1) on it would throw.
        EXPECT_EQ(shownRows(*table), expected.empty() ? expected : expected.substr(1));
    }
    EXPECT_EQ(shownRows(*table), "A1 A2 | N1 N2 N3");
    EXPECT_EQ(list->allMaps()->at("North Tower")[0]->name(), "N1") << "sorted where the maps are kept";
}

TEST_F(FloorList, NarrowedToOneBuilding) {
    list->setGroupNameFilter("North Tower");
    show(list);
    EXPECT_EQ(list->mapGroupNames(), std::vector<std::string>{"North Tower"});
    EXPECT_EQ(shownRows(*table), "N1 N2 N3");
    // With a building filter the section is ignored and only the row is used, so even section 3
    // gives N2.
    EXPECT_EQ(list->mapForIndexPath({3, 1})->name(), "N2") << "the filter's floors, whatever the section";

    const auto two = search("2");
    EXPECT_EQ(two.removedRows(), (Rows{{0, 0}, {0, 2}}));
    EXPECT_EQ(shownRows(*table), "N2");
    // Neither "North Tower" nor its floors contain an "a", so the only section goes. Annex would
    // match, but a search works within the filter and cannot bring it in.
    EXPECT_EQ(search("a").removedSections(), Sections{0}) << "Annex stays out";
    EXPECT_EQ(table->numberOfSections(), 0);
    search(" ");
    EXPECT_EQ(shownRows(*table), "N1 N2 N3");

    // The filter outlives the maps it was set on and is applied again to the new ones.
    list->setAllMaps(groupedByBuilding(mapscreentests::towerAndAnnexMaps()));
    show(list);
    EXPECT_EQ(shownRows(*table), "N1 N2 N3") << "new maps stay narrowed";
}

TEST_F(FloorList, ClearingTheFilterOrNamingAnUnknownBuildingChangesNothingElse) {
    list->setGroupNameFilter("Annex");
    // Taking the filter away does not widen the list by itself; Annex stays alone until maps are
    // set again, which then show both buildings.
    list->setGroupNameFilter(std::nullopt);
    EXPECT_EQ(list->mapGroupNames(), std::vector<std::string>{"Annex"});
    list->setAllMaps(groupedByBuilding(mapscreentests::towerAndAnnexMaps()));
    // An unknown name leaves the present list alone but is still remembered: the next maps are
    // narrowed to "Gatehouse" and nothing is left.
    list->setGroupNameFilter("Gatehouse");
    EXPECT_EQ(list->mapGroupNames(), (std::vector<std::string>{"Annex", "North Tower"}));
    EXPECT_EQ(list->filteredMaps()->size(), 2u);

    list->setAllMaps(groupedByBuilding(mapscreentests::towerAndAnnexMaps()));
    show(list);
    EXPECT_EQ(table->numberOfSections(), 0) << "maps without the filter's building show nothing";
    EXPECT_EQ(list->mapForIndexPath({0, 0}), nullptr);
    EXPECT_EQ(search("n").removedSections(), Sections{});
}

TEST_F(FloorList, IndexPathsOfMaps) {
    auto maps = mapscreentests::towerAndAnnexMaps();
    const auto ungrouped = pickerMap("Basement", "31", -1);
    const auto otherUngrouped = pickerMap("Cellar", "32", -2);
    maps.push_back(ungrouped);
    maps.push_back(otherUngrouped);
    list->setAllMaps(groupedByBuilding(maps));
    // forRow takes the row first and the section second, the reverse of the braced paths
    // elsewhere. The ungrouped floors are section 1, between Annex and North Tower, and Cellar at
    // level -2 comes before Basement at -1.
    EXPECT_EQ(list->indexPathForMap(ungrouped), ui::IndexPath::forRow(1, 1));
    EXPECT_EQ(list->indexPathForMap(otherUngrouped), ui::IndexPath::forRow(0, 1));
    EXPECT_EQ(list->indexPathForMap(maps[4]), ui::IndexPath::forRow(2, 2));
    EXPECT_EQ(list->indexPathForMap(pickerMap("N3", "23", 3, "North Tower", "north")), std::nullopt)
        << "another object with the same key is not listed";
    EXPECT_EQ(list->indexPathForMap(nullptr), std::nullopt);
    // Paths follow the narrowed list. Annex keeps A2, the ungrouped section goes and North Tower
    // moves up to section 1 with N2 as its row 0. Cellar's identifier "32" does not save it, since
    // only names are searched.
    list->filterMapsForSearch("2");
    EXPECT_EQ(list->indexPathForMap(maps[3]), ui::IndexPath::forRow(0, 1));
    EXPECT_EQ(list->indexPathForMap(maps[4]), std::nullopt);
}

TEST_F(FloorList, RowsOutsideTheListHaveNoMap) {
    // Annex has two floors and North Tower three, so {0, 2} and {1, 3} lie just past the last row
    // and {2, 0} just past the last section.
    for (const ui::IndexPath& path :
         {ui::IndexPath{0, 2}, ui::IndexPath{2, 0}, ui::IndexPath{-1, 0}, ui::IndexPath{0, -1}, ui::IndexPath{1, 3}}) {
        SCOPED_TRACE(path.description());
        EXPECT_EQ(list->mapForIndexPath(path), nullptr);
    }
    EXPECT_EQ(list->mapForIndexPath({1, 2})->name(), "N3");
    try {
        // Asking for a floor outside the list gives null, but asking for the row count of a
        // section that does not exist throws. FAIL is reached only if it did not throw.
        list->numberOfRowsInSection(*table, 2);
        FAIL() << "a section beyond the list is a programming error";
    } catch (const foundation::Exception& error) {
        EXPECT_EQ(error.name(), foundation::InternalInconsistencyException);
        EXPECT_EQ(error.reason(), "we should not end up here");
    }
}

TEST_F(FloorList, NoMapsGiveAnEmptyListAndAWarning) {
    // The capture has to exist before the maps are set, as the warning is logged while the
    // building names are made.
    testsupport::LogCapture log;
    list->setAllMaps(std::nullopt);
    show(list);
    EXPECT_EQ(table->numberOfSections(), 0);
    EXPECT_EQ(log.countContaining("when generating map group names, no maps to iterate through"), 1u);
    EXPECT_TRUE(list->filterMapsForSearch("a").isEmpty());
    EXPECT_TRUE(list->filterMapsForSearch(std::nullopt).isEmpty());
}

TEST_F(FloorList, TheFloorOnScreenAndTheUsersFloorAreMarked) {
    // Map 22 is N2 on screen and map 23 is N3, where the user is, so each of the two cells should
    // carry exactly one of the marks.
    list->setMapKey(OVEditorKey::keyForMap("22", "app"));
    auto here = std::make_shared<OVLocation>();
    here->setMapKey(OVEditorKey::keyForMap("23", "app"));
    list->setLocation(here);
    show(list);
    const auto n2 = std::dynamic_pointer_cast<OVDMapPickerTableViewCell>(table->cellForRowAtIndexPath({1, 1}));
    const auto n3 = std::dynamic_pointer_cast<OVDMapPickerTableViewCell>(table->cellForRowAtIndexPath({1, 2}));
    // The test stops here if either cell is missing, since the lines below dereference both.
    ASSERT_TRUE(n2 && n3);
    EXPECT_TRUE(n2->accessoryView());
    EXPECT_FALSE(n2->imageView()->image());
    EXPECT_FALSE(n3->accessoryView());
    EXPECT_TRUE(n3->imageView()->image());
    EXPECT_EQ(n3->accessibilityLabel(), "N3, You are here");
    EXPECT_FALSE(n3->detailTextLabel()->text()) << "no picker to give detail texts, no friends";

    // Ten seconds on, the user's location is too old to be shown. The list is shown again before
    // the cells are read, and no visible row may keep the image.
    advance(10);
    show(list);
    for (const auto& cell : table->visibleCells()) EXPECT_FALSE(cell->imageView()->image()) << "the location expired";
}

// Needs neither a table nor maps, so it does without the fixture. The base class can be
// constructed on its own, and it is the call to narrow that throws.
TEST(AbstractMapPickerDataSource, OnlySubclassesNarrowAList) {
    OVDAbstractMapPickerDataSource base;
    try {
        base.filterMapsForSearch("a");
        FAIL() << "the base class cannot narrow";
    } catch (const foundation::Exception& error) {
        EXPECT_EQ(error.name(), foundation::InternalInconsistencyException);
        EXPECT_EQ(error.reason(), "only subclasses of this abstract class should be used");
    }
}

} // namespace
