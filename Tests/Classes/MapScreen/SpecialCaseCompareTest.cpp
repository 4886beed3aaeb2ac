// The order of the building list: ungrouped maps first, then unnamed
// buildings, then the rest ignoring case; a strict weak order that sorts.

#include "Classes/MapScreen/MapPicker/SpecialCaseCompare.h"
#include "Tests/Support/KitResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <random>
#include <string>
#include <vector>

namespace {

// The exact name that marks a map without a building. The comparison treats it as special only
// when the whole string matches, as the case "No Associated Buildings" below shows.
const char* const kUngrouped = "No Associated Building";

struct CompareCase {
    std::string name;
    std::string other;
    std::weak_ordering expected;
};

// Turns an ordering into a word, so that a failed expectation prints "before" or "after" instead
// of the raw bytes of a std::weak_ordering.
std::string describe(std::weak_ordering order) {
    if (order < 0) return "before";
    if (order > 0) return "after";
    return "equivalent";
}

class SpecialCaseCompare : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useKitResources(); }
};

TEST_F(SpecialCaseCompare, OrdersEachPairBothWays) {
    // "Unnamed Building(12)" comes before "(7)" because the text is compared, not the number: '1'
    // is less than '7'. "Café" comes before "Cafeteria" because é counts as e, which makes it a
    // prefix. A plural "s" or a lower-case "unnamed" turns a special name into an ordinary one.
    const auto before = std::weak_ordering::less, same = std::weak_ordering::equivalent;
    const std::vector<CompareCase> cases = {
        {kUngrouped, kUngrouped, same},
        {"Unnamed Building(7)", "Unnamed Building(7)", same},
        {"Annex", "Annex", same},
        {"annex", "ANNEX", same},
        {kUngrouped, "Unnamed Building(7)", before},
        {kUngrouped, "Annex", before},
        {kUngrouped, "", before},
        {"Unnamed Building(12)", "Unnamed Building(7)", before},
        {"Unnamed Building(a)", "Unnamed Building(B)", before},
        {"Unnamed Building(7)", "Annex", before},
        {"Unnamed Building(7)", "", before},
        {"", "Annex", before},
        {"Annex", "north Tower", before},
        {"atrium", "North Tower", before},
        {"Café", "Cafeteria", before},
        {"No Associated Buildings", "Unnamed Building(7)", std::weak_ordering::greater},
        {"unnamed building(7)", "Annex", std::weak_ordering::greater},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.name + "\" and \"" + c.other + "\"");
        EXPECT_EQ(describe(specialCaseCompare(c.name, c.other)), describe(c.expected));
        // Comparing 0 with an ordering reverses it: less becomes greater, and equivalent stays as
        // it is.
        EXPECT_EQ(describe(specialCaseCompare(c.other, c.name)), describe(0 <=> c.expected)) << "the other way round";
    }
}

TEST_F(SpecialCaseCompare, SortsAShuffledList) {
    // "Unnamed Wing" is last because "Unnamed" alone does not make it an unnamed building, so it
    // sorts under u.
    const std::vector<std::string> ordered = {
        kUngrouped,  "Unnamed Building(12)", "Unnamed Building(7)", "Annex", "atrium", "Café",
        "Cafeteria", "North Tower",          "Unnamed Wing"};
    std::vector<std::string> names = ordered;
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(names.begin(), names.end(), random);
        // The two duplicates make eleven names of nine. Sorting must bring equal names together,
        // since std::unique drops only neighbours, and so each round starts again from nine.
        names.push_back(kUngrouped);
        names.push_back("Unnamed Building(7)");
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return specialCaseCompare(a, b) < 0; });
        names.erase(std::unique(names.begin(), names.end()), names.end());
        EXPECT_EQ(names, ordered);
    }
}

} // namespace
