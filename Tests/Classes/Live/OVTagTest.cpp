/*
 * Checks how a tag is read from JSON and how it then behaves in comparisons, as a search hit, as a
 * map annotation and as a moving end of directions. The parsing tests run tables of JSON through
 * tagWithJSON() and compare the getters with the expected row. locationBlock() and kGoodLocation
 * supply the nested location that both parsing and later tests use. The later tests build their
 * tags the same way, then compare or change them. No test relies on another having run.
 */
#include "Classes/Live/OVTag.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/Directions/OVDirectionsDestination.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using foundation::JSON;

// Wraps a location in the nesting the parser expects: {"default": {"location": ..., "timestamp":
// ...}}. Without a timestamp the field is left out altogether rather than set to null, which is
// what the undated case needs.
JSON locationBlock(JSON location, std::optional<double> timestamp = std::nullopt) {
    JSON calculated = {{"location", std::move(location)}};
    if (timestamp) calculated["timestamp"] = *timestamp;
    return {{"default", std::move(calculated)}};
}

// Neither 10.1 nor 20.2 can be held exactly in binary floating point, so their single and double
// precision values differ. The precision check further down depends on that; coordinates such as
// 10.5 would make it fail.
const JSON kGoodLocation = {{"x", 10.1}, {"y", 20.2}, {"map_id", "floor-1"}, {"location_id", "venue"}};

std::string textOr(const std::optional<std::string>& text) { return text ? *text : "<none>"; }

// What one asset JSON object reads as; "<none>" for an absent text.
struct Expected {
    // The defaults describe the tag read from an empty object: no texts, available, no location.
    // Rows can therefore name just the fields that differ.
    std::string mac = "<none>", name = "<none>", externalID = "<none>", imageURL = "<none>";
    bool available = true;
    bool hasLocation = false;
    std::string title = "<none>";
};

// The rows show that a fallback to editor_data depends on the field. An empty name or MAC at the
// top level stands as it is, while an empty picture falls back; null counts as absent. A location
// under editor_data is not taken. The title is the name or, when that is empty or absent, the last
// four characters of the MAC: "0A0B0C0D" gives "0C0D", and "ABC" gives none.
TEST(OVTagJSON, ReadsEachFieldWithItsFallbackAndTypeRules) {
    const struct {
        const char* what;
        JSON json;
        Expected expected;
    } cases[] = {
        {"top level",
         {{"mac", "AABBCCDDEEFF"},
          {"name", "Pump 3"},
          {"external_id", "X-9"},
          {"image_url", "https://img.example/p.png"},
          {"in_use", true},
          {"calculations", locationBlock(kGoodLocation, 5)}},
         {"AABBCCDDEEFF", "Pump 3", "X-9", "https://img.example/p.png", false, true, "Pump 3"}},
        {"search result form: everything under editor_data but the location",
         {{"editor_data",
           {{"mac", "112233445566"},
            {"name", "Bed"},
            {"external_id", "B1"},
            {"image_url", "https://img.example/b.png"},
            {"in_use", "yes"},
            {"calculations", locationBlock(kGoodLocation)}}}},
         {"112233445566", "Bed", "B1", "https://img.example/b.png", false, false, "Bed"}},
        {"an empty top-level name does not fall back; the title is the MAC's tail",
         {{"mac", "AABBCCDDEEFF"}, {"name", ""}, {"editor_data", {{"name", "Hidden"}}}},
         {"AABBCCDDEEFF", "", "<none>", "<none>", true, false, "EEFF"}},
        {"an empty top-level picture falls back to editor_data",
         {{"image_url", ""}, {"editor_data", {{"image_url", "https://img.example/e.png"}}}},
         {.imageURL = "https://img.example/e.png"}},
        {"a picture that is no text counts as absent at both levels",
         {{"image_url", 7}, {"editor_data", {{"image_url", {1, 2}}}}},
         {}},
        {"nulls count as absent",
         {{"mac", nullptr}, {"in_use", nullptr}, {"editor_data", {{"mac", "0A0B0C0D"}}}},
         {.mac = "0A0B0C0D", .available = true, .title = "0C0D"}},
        {"in_use \"no\" leaves the tag available", {{"in_use", "no"}}, {.available = true}},
        {"in_use 1 makes it unavailable", {{"in_use", 1}}, {.available = false}},
        {"mac, name and external id that are not text are absent",
         {{"mac", 12345}, {"name", {{"first", "x"}}}, {"external_id", true}},
         {}},
        {"a MAC with colons gives its last 4 characters as title",
         {{"mac", "AA:BB:CC:DD"}},
         {.mac = "AA:BB:CC:DD", .title = "C:DD"}},
        {"a MAC of 3 characters gives no title", {{"mac", "ABC"}}, {.mac = "ABC"}},
        {"an empty top-level MAC does not fall back",
         {{"mac", ""}, {"editor_data", {{"mac", "AABBCCDD"}}}},
         {.mac = ""}},
        {"not an object: an empty tag", JSON::array({1, 2}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto tag = OVTag::tagWithJSON(c.json);
        EXPECT_EQ(textOr(tag->mac()), c.expected.mac);
        EXPECT_EQ(textOr(tag->name()), c.expected.name);
        EXPECT_EQ(textOr(tag->externalID()), c.expected.externalID);
        EXPECT_EQ(tag->imageURL() ? tag->imageURL()->absoluteString() : "<none>", c.expected.imageURL);
        // Availability is the reverse of in_use, which may come as a boolean, a text or a number:
        // true, "yes" and 1 make the tag unavailable, while "no", null and a missing field leave
        // it available.
        EXPECT_EQ(tag->isAvailable(), c.expected.available);
        EXPECT_EQ(tag->location() != nullptr, c.expected.hasLocation);
        EXPECT_EQ(textOr(tag->title().value()), c.expected.title);
        // isTagJSON() judges the raw JSON and has to agree with the parsed tag. In the row with an
        // empty top-level MAC it must answer false, although editor_data holds a usable one.
        EXPECT_EQ(OVTag::isTagJSON(c.json), tag->mac() && !tag->mac()->empty()) << "a tag exactly with a MAC";
    }
}

// A location is taken whole or not at all: one field of the wrong type, an empty location_id or a
// coordinate out of range discards the rest too. The value 1e300 is a valid double but far above
// the largest float, about 3.4e38.
TEST(OVTagJSON, TakesTheLocationOnlyWhenAllFourFieldsHold) {
    const struct {
        const char* what;
        JSON calculations;
        bool taken;
    } cases[] = {
        {"valid", locationBlock(kGoodLocation, 1'700'000'000.5), true},
        {"map_id as a number", locationBlock({{"x", 1}, {"y", 2}, {"map_id", 7}, {"location_id", "venue"}}), false},
        {"x as text", locationBlock({{"x", "1"}, {"y", 2}, {"map_id", "m"}, {"location_id", "venue"}}), false},
        {"empty location_id", locationBlock({{"x", 1}, {"y", 2}, {"map_id", "m"}, {"location_id", ""}}), false},
        {"x beyond single precision", locationBlock({{"x", 1e300}, {"y", 2}, {"map_id", "m"}, {"location_id", "v"}}),
         false},
        {"location not an object", {{"default", {{"location", "here"}}}}, false},
        {"default not an object", {{"default", 3}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto tag = OVTag::tagWithJSON({{"mac", "AABBCCDDEEFF"}, {"calculations", c.calculations}});
        // An assertion that ends the test, because the lines below dereference the location when
        // one is expected.
        ASSERT_EQ(tag->location() != nullptr, c.taken);
        if (!c.taken) {
            // A tag without a location reports the point (0, 0), which is also a valid position.
            // The missing map key is what tells the two apart.
            EXPECT_EQ(tag->point(), (graphics::Point{0, 0}));
            EXPECT_FALSE(tag->mapKey());
            EXPECT_FALSE(tag->mapKeyIdentifier());
            continue;
        }
        // Single precision, widened.
        EXPECT_EQ(tag->point(), (graphics::Point{static_cast<float>(10.1), static_cast<float>(20.2)}));
        // The float nearest to 10.1 is about 10.10000038, and widening it to double keeps that
        // error. Comparing a tag's point with a plain double literal would therefore fail, which
        // is why the expected values above are cast to float first.
        EXPECT_NE(tag->point().x, 10.1);
        EXPECT_EQ(tag->location()->point(), tag->point());
        // The path puts location_id before map_id, and the identifier alone is the map_id.
        EXPECT_EQ(tag->mapKey()->path(), "venue/floor-1");
        EXPECT_EQ(tag->mapKeyIdentifier(), "floor-1");
        EXPECT_EQ(tag->location()->timestamp(), foundation::Date(1'700'000'000.5));
    }
    // Without "timestamp" the location dates from 1970.
    const auto undated = OVTag::tagWithJSON({{"calculations", locationBlock(kGoodLocation)}});
    EXPECT_EQ(undated->location()->timestamp(), foundation::Date(0));
}

TEST(OVTagJSON, LabelsAreTheNamesOfTheTagsInOrder) {
    const auto tag =
        OVTag::tagWithJSON({{"editor_data", {{"tags", JSON::array({{{"name", "fragile"}}, {{"id", 2}}, 5})}}}});
    ASSERT_TRUE(tag->labels());
    // Entries without a usable name keep their place as empty optionals, so three entries give
    // three labels: one with a name but two without, the object that has just an id and the bare
    // number 5.
    EXPECT_EQ(*tag->labels(), (std::vector<std::optional<std::string>>{"fragile", std::nullopt, std::nullopt}));
    // A "tags" value that is a text and not an array gives no list at all, which differs from an
    // empty list.
    EXPECT_FALSE(OVTag::tagWithJSON({{"tags", "fragile"}})->labels());
}

TEST(OVTagIdentity, TagsAreTheSameTagByMACAndATagWithoutOneIsItself) {
    const auto a = OVTag::tagWithJSON({{"mac", "AABBCCDDEEFF"}, {"name", "one"}});
    const auto b = OVTag::tagWithJSON({{"mac", "AABBCCDDEEFF"}, {"name", "two"}});
    const auto other = OVTag::tagWithJSON({{"mac", "001122334455"}});
    const auto anonymous = OVTag::tagWithJSON({{"name", "no mac"}});
    const auto anotherAnonymous = OVTag::tagWithJSON({{"name", "no mac"}});

    // The names differ, but the MAC alone decides.
    EXPECT_TRUE(a->isEqual(*b));
    // Tags that compare equal must hash alike, or hashed containers would treat them as different
    // entries.
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(*other));
    // Checked in both directions, since a comparison that handles a missing MAC on one side alone
    // would not be symmetric.
    EXPECT_FALSE(a->isEqual(*anonymous));
    EXPECT_FALSE(anonymous->isEqual(*a));
    // Without a MAC a tag can still be found again and removed.
    EXPECT_TRUE(anonymous->isEqual(*anonymous));
    EXPECT_FALSE(anonymous->isEqual(*anotherAnonymous));
    std::vector<OVTagPtr> shown{a, anonymous};
    // The erase goes through isEqual(), so it removes the tag without a MAC and leaves the other.
    // If a missing MAC made a tag unequal even to itself, nothing would be erased here.
    std::erase_if(shown, [&](const OVTagPtr& t) { return t->isEqual(*anonymous); });
    EXPECT_EQ(shown, std::vector<OVTagPtr>{a});
}

TEST(OVTagSearchResult, AnswersAsASearchHitAndLogsAMissingMAC) {
    testsupport::useKitResources();
    OVResources::Library::Scope resources;
    testsupport::LogCapture logs;
    const auto tag = OVTag::tagWithJSON({{"mac", "AABBCCDDEEFF"}, {"calculations", locationBlock(kGoodLocation)}});
    EXPECT_EQ(tag->key()->identifier(), "AABBCCDDEEFF");
    EXPECT_FALSE(tag->key()->parent());
    EXPECT_EQ(tag->searchTitleText(), "EEFF");
    EXPECT_EQ(tag->searchSubText(), "AABBCCDDEEFF");
    EXPECT_EQ(tag->searchUniqueIdentifier(), "AABBCCDDEEFF");
    EXPECT_EQ(tag->mapKeyIdentifier(), "floor-1");
    EXPECT_TRUE(tag->searchIcon());
    EXPECT_EQ(tag->searchIconFillColor(), graphics::Color::white());
    EXPECT_EQ(tag->searchIconTintColor(), graphics::Color::black());

    const auto anonymous = OVTag::tagWithJSON({{"name", "Cart"}});
    // Asked twice on purpose: each call logs its own error, so the count below is 2 and not 1.
    EXPECT_FALSE(anonymous->key());
    EXPECT_FALSE(anonymous->key());
    EXPECT_EQ(logs.countContaining("there's a tag without a mac!"), 2u);
    EXPECT_EQ(logs.messages().back()->level(), OVLogLevelError);
}

TEST(OVTagAnnotation, MovingThePointTellsItsObservers) {
    const auto tag = OVTag::tagWithJSON({{"mac", "AABBCCDDEEFF"}});
    std::vector<graphics::Point> seen;
    // Registering does not report the current point: after a single setPoint() the list holds just
    // the new value (3, 4).
    auto observation =
        tag->observePoint([&](const graphics::Point&, const graphics::Point& now) { seen.push_back(now); });
    tag->setPoint({3, 4});
    EXPECT_EQ(seen, (std::vector<graphics::Point>{{3, 4}}));
    EXPECT_EQ(tag->minimumZoomLevel(), OVZoomLevelWorld);
    EXPECT_FALSE(tag->collides());
}

// A tag is a moving directions end: the query reads its map and point when
// it is built, so a tag that has moved is sought where it is now.
TEST(OVTagAsDirectionsEnd, TheQueryReadsWhereTheTagIsNow) {
    const auto tag = OVTag::tagWithJSON({{"mac", "AABBCCDDEEFF"}, {"calculations", locationBlock(kGoodLocation)}});
    const auto destination = OVDirectionsDestination::destinationWithMovingAnnotation(tag);
    // Returns 0 when the destination resolves, or else the error's code, and writes the map key
    // and point into the caller's variables. No user location is passed, since the tag itself is
    // the place sought.
    const auto resolve = [&](OVEditorKeyPtr& key, graphics::Point& point) {
        foundation::ErrorPtr error;
        destination->parametersWithUserLocation(nullptr, &key, &point, &error);
        return error ? error->code() : 0;
    };

    OVEditorKeyPtr key;
    graphics::Point point{};
    EXPECT_EQ(resolve(key, point), 0);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->identifier(), "floor-1");
    EXPECT_EQ(point, tag->point());

    auto moved = std::make_shared<OVLocation>();
    moved->setMapKey(OVEditorKey::keyForMap("floor-2", "venue"));
    moved->setPoint({5, 6});
    // The map comes with the location while the point is also a property of the tag, so the test
    // sets both. The destination built earlier is kept and must now answer with floor-2 and (5,
    // 6).
    tag->setLocation(moved);
    tag->setPoint({5, 6});
    EXPECT_EQ(resolve(key, point), 0);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->identifier(), "floor-2");
    EXPECT_EQ(point, (graphics::Point{5, 6}));

    // Taking the location away leaves the tag without a map, so the same destination now reports
    // an error instead of its last known place.
    tag->setLocation(nullptr);
    EXPECT_EQ(resolve(key, point), 2002) << "a tag on no map cannot be sought";
}

} // namespace
