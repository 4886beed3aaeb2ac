// The building list of the map picker: its order, search narrowing and the
// table changes it answers, and the marks of the building on screen and
// the user's building.

#include "Classes/MapScreen/MapPicker/OVDGroupPickerDataSource.h"
#include "Classes/Location/OVLocation.h"
#include "Tests/Classes/MapScreen/MapPickerFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using mapscreentests::groupedByBuilding;
using mapscreentests::pickerMap;
using mapscreentests::shownRows;
using Names = std::vector<std::string>;
using Rows = std::vector<ui::IndexPath>;
using Sections = std::vector<int>;

// The key is made for application "app", the one the picker's maps answer to; with another
// application the same identifier would find no building.
OVLocationPtr locationOnMap(const std::string& identifier) {
    auto location = std::make_shared<OVLocation>();
    location->setMapKey(OVEditorKey::keyForMap(identifier, "app"));
    return location;
}

// After SetUp the table shows one section with three rows: 0 is "No Associated Building", 1 is
// "Annex" and 2 is "North Tower". The row numbers in the tests below count on this order, so
// another building added here shifts them.
class BuildingList : public mapscreentests::MapPickerTableFixture {
protected:
    void SetUp() override {
        MapPickerTableFixture::SetUp();
        auto maps = mapscreentests::towerAndAnnexMaps();
        // A map given neither a building name nor a building key lands in "No Associated
        // Building".
        maps.push_back(pickerMap("Basement", "31", -1));
        list->setAllMaps(groupedByBuilding(maps));
        // The keys by name come separately from the maps. A row is marked through this table, so
        // the ungrouped row, which has no entry, cannot be marked.
        list->setGroupKeyByName({{"Annex", OVEditorKey::keyWithIdentifier("annex")},
                                 {"North Tower", OVEditorKey::keyWithIdentifier("north")}});
        show(list);
    }
    // The filter changes the list at once and only describes the difference. The update has to be
    // applied before the next search, or the table and the list no longer agree on their rows.
    OVDTableViewUpdate search(const std::optional<std::string>& text) {
        OVDTableViewUpdate update = list->filterMapsForSearch(text);
        apply(update);
        return update;
    }
    // The buildings share section 0, so a row number is enough. The cast gives null when the table
    // has no cell of the picker's type there.
    std::shared_ptr<OVDMapPickerTableViewCell> cellAt(int row) {
        return std::dynamic_pointer_cast<OVDMapPickerTableViewCell>(table->cellForRowAtIndexPath({0, row}));
    }

    std::shared_ptr<OVDGroupPickerDataSource> list = std::make_shared<OVDGroupPickerDataSource>();
};

// Names are ordered without regard to case: "atrium" stands between "Annex" and "North Tower",
// where a plain comparison would put it last. The unnamed buildings are ordered as text, so "(12)"
// comes before "(7)".
TEST_F(BuildingList, UngroupedFirstThenUnnamedThenTheRestAlphabetically) {
    EXPECT_EQ(shownRows(*table), "No Associated Building Annex North Tower");
    auto maps = mapscreentests::towerAndAnnexMaps();
    maps.push_back(pickerMap("Basement", "31", -1));
    // A building key without a name still makes a building of its own, named after the key: "7"
    // becomes "Unnamed Building(7)".
    maps.push_back(pickerMap("Roof", "41", 9, std::nullopt, "7"));
    maps.push_back(pickerMap("Loft", "42", 8, std::nullopt, "12"));
    maps.push_back(pickerMap("Main", "51", 0, "atrium", "atrium"));
    list->setAllMaps(groupedByBuilding(maps));
    EXPECT_EQ(list->mapGroupNames(), (Names{"No Associated Building", "Unnamed Building(12)", "Unnamed Building(7)",
                                            "Annex", "atrium", "North Tower"}));
    EXPECT_EQ(list->filteredGroupNames(), list->mapGroupNames()) << "new maps show every building";
    EXPECT_EQ(list->allMaps()->at("North Tower")[0]->name(), "N1");
}

// Rows are numbered in the whole list, before the search. The same two fields also serve as the
// expected additions when the search is cleared.
struct SearchCase {
    std::optional<std::string> text;
    std::string shown;
    Sections removedSections;
    Rows removedRows;
};

TEST_F(BuildingList, SearchingAndClearingGiveTheChangesBetweenTheLists) {
    // "o" is in "No Associated Building" and "North Tower" but not in "Annex", so only row 1 goes.
    // When nothing matches, the section goes and its three rows are listed as well. Blanks alone
    // count as no search.
    const std::vector<SearchCase> cases = {
        {"x", "Annex", {}, {{0, 0}, {0, 2}}},
        {"TOWER", "North Tower", {}, {{0, 0}, {0, 1}}},
        {"o", "No Associated Building North Tower", {}, {{0, 1}}},
        {"zzz", "", {0}, {{0, 0}, {0, 1}, {0, 2}}},
        {"  ", "No Associated Building Annex North Tower", {}, {}},
        {std::nullopt, "No Associated Building Annex North Tower", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("search " + c.text.value_or("(none)"));
        const auto narrowed = search(c.text);
        EXPECT_EQ(narrowed.removedSections(), c.removedSections);
        EXPECT_EQ(narrowed.removedRows(), c.removedRows);
        EXPECT_TRUE(narrowed.addedSections().empty());
        EXPECT_TRUE(narrowed.addedRows().empty());
        EXPECT_EQ(shownRows(*table), c.shown);

        // Clearing at the end of each case puts the whole list back, which the next case's row
        // numbers rely on.
        const auto cleared = search("");
        EXPECT_EQ(cleared.addedSections(), c.removedSections);
        EXPECT_EQ(cleared.addedRows(), c.removedRows) << "the same rows come back";
        EXPECT_EQ(shownRows(*table), "No Associated Building Annex North Tower");
    }
    // "x" and "ex" both leave just "Annex", so nothing is added. Going on to "north" adds row 0:
    // an added row is numbered in the new list, where "North Tower" is the only one.
    search("x");
    EXPECT_EQ(search("ex").addedRows(), Rows{});
    EXPECT_EQ(search("north").addedRows(), (Rows{{0, 0}}));
}

TEST_F(BuildingList, ClearAndResetShowNothingOrEverything) {
    list->clear();
    show(list);
    EXPECT_EQ(table->numberOfSections(), 0);
    list->reset();
    show(list);
    EXPECT_EQ(shownRows(*table), "No Associated Building Annex North Tower");
    // Only the row counts here: row 1 is "Annex" even in section 7. Rows 3 and -1 lie outside the
    // three names and give no name instead of failing.
    EXPECT_EQ(list->groupNameForIndexPath({7, 1}), "Annex") << "the section is not looked at";
    EXPECT_EQ(list->groupNameForIndexPath({0, 3}), std::nullopt);
    EXPECT_EQ(list->groupNameForIndexPath({0, -1}), std::nullopt);
}

TEST_F(BuildingList, TheBuildingOnScreenAndTheUsersBuildingAreMarked) {
    // Map 12 is a floor of Annex and map 22 one of North Tower, so the two marks fall on different
    // rows and cannot be mistaken for each other.
    list->setMapKey(OVEditorKey::keyForMap("12", "app"));
    list->setLocation(locationOnMap("22"));
    show(list);
    EXPECT_EQ(list->selectedGroupKey()->identifier(), "annex");
    EXPECT_EQ(list->currentLocationGroupKey()->identifier(), "north");
    const auto ungrouped = cellAt(0), annex = cellAt(1), tower = cellAt(2);
    for (const auto& cell : {ungrouped, annex, tower})
        EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_TRUE(annex->accessoryView()) << "the check mark in place of the disclosure indicator";
    EXPECT_EQ(annex->accessibilityTraits(), ui::AccessibilityTraitSelected | ui::AccessibilityTraitButton);
    EXPECT_FALSE(annex->imageView()->image());
    EXPECT_TRUE(tower->imageView()->image());
    EXPECT_EQ(tower->accessibilityLabel(), "North Tower, You are here");
    EXPECT_FALSE(tower->accessoryView());
    EXPECT_FALSE(ungrouped->accessoryView());
    EXPECT_FALSE(ungrouped->imageView()->image());
}

TEST_F(BuildingList, ABuildingWithoutAKnownKeyIsNeverMarked) {
    // Map 31 is the basement, which belongs to no building, so neither the map on screen nor the
    // user's location leads to a group key.
    list->setMapKey(OVEditorKey::keyForMap("31", "app"));
    list->setLocation(locationOnMap("31"));
    show(list);
    EXPECT_EQ(list->selectedGroupKey(), nullptr) << "the ungrouped map has no group key";
    EXPECT_FALSE(cellAt(0)->accessoryView());
    EXPECT_FALSE(cellAt(0)->imageView()->image());

    // The selected key is found through the maps and survives the empty table. The row has only
    // its name to go by, finds no key for it and stays without a check mark.
    list->setGroupKeyByName({});
    list->setMapKey(OVEditorKey::keyForMap("21", "app"));
    show(list);
    EXPECT_EQ(list->selectedGroupKey()->identifier(), "north");
    EXPECT_FALSE(cellAt(2)->accessoryView()) << "North Tower's key is not known by name";
}

// New maps do not move the cached buildings: the picker asks for them. A
// location on another map finds the user's building again, one on the same
// map does not.
TEST_F(BuildingList, TheUsersBuildingIsFoundAgainOnlyOnAnotherMap) {
    list->setLocation(locationOnMap("21"));
    EXPECT_EQ(list->currentLocationGroupKey()->identifier(), "north");
    // Maps 21 and 22 now belong to Annex, yet the cached answer stays "north" until a location on
    // a different map arrives.
    list->setAllMaps(
        groupedByBuilding({pickerMap("N1", "21", 1, "Annex", "annex"), pickerMap("N2", "22", 2, "Annex", "annex")}));
    EXPECT_EQ(list->currentLocationGroupKey()->identifier(), "north");
    list->setLocation(locationOnMap("21"));
    EXPECT_EQ(list->currentLocationGroupKey()->identifier(), "north") << "the same map";
    list->setLocation(locationOnMap("22"));
    EXPECT_EQ(list->currentLocationGroupKey()->identifier(), "annex") << "another floor of the building";
    // An unknown map empties the cache, whereas the null location further down leaves it as it
    // was.
    list->setLocation(locationOnMap("99"));
    EXPECT_EQ(list->currentLocationGroupKey(), nullptr) << "a map the location does not have";
    list->setLocation(locationOnMap("22"));
    list->setLocation(nullptr);
    EXPECT_EQ(list->currentLocationGroupKey()->identifier(), "annex") << "no location changes nothing";
    // Even looking the building up outright after a null location does not drop it.
    list->cacheCurrentLocationGroupKey();
    EXPECT_EQ(list->currentLocationGroupKey()->identifier(), "annex");
}

// A map key matches by application as well as identifier: "23" is North Tower in "app" and nothing
// in "other".
TEST_F(BuildingList, GroupKeysOfMapKeys) {
    EXPECT_EQ(list->groupKeyForMapKey(OVEditorKey::keyForMap("23", "app"))->identifier(), "north");
    EXPECT_EQ(list->groupKeyForMapKey(OVEditorKey::keyForMap("23", "other")), nullptr);
    EXPECT_EQ(list->groupKeyForMapKey(OVEditorKey::keyForMap("31", "app")), nullptr);
    EXPECT_EQ(list->groupKeyForMapKey(nullptr), nullptr);
    // Null is given twice on purpose: before a first key has been set, and after one, when the
    // selection must stay on Annex.
    list->setMapKey(nullptr);
    list->setMapKey(OVEditorKey::keyForMap("11", "app"));
    list->setMapKey(nullptr);
    EXPECT_EQ(list->selectedGroupKey()->identifier(), "annex") << "no key changes nothing";
}

} // namespace
