/*
 * Tests how a placemark is built from the editor service's JSON and what it then reports: fields
 * and their defaults, display limits, identity, search texts and search records. Most tests read
 * through placemarkFrom, which puts the placemark under map 12 of application 7, so keys, related
 * maps and search identifiers are derived from that pair. kFullPlacemark is the shared complete
 * record; the tables feed small JSON objects that isolate one rule per row. The search tests set
 * the map and group names on the placemark afterwards, because reading leaves both empty.
 */
#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPlacemarkImageProvider.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/UserActivity.h"
#include "Platform/SearchIndex/SearchableItem.h"
#include "Platform/SearchIndex/SearchableItemAttributeSet.h"
#include "Tests/Support/KitResources.h"

#include "Tests/Classes/Core/Model/OutsideNames.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>

using foundation::JSON;
using graphics::Color;

namespace {

// A placemark as the editor service sends it, with every field.
const char* const kFullPlacemark = R"({
    "id": 501, "map": "12", "type": "cafe", "name": "Blue Bottle", "uid": "u-501",
    "color": "FF8000", "type_name": "Cafe", "type_category": "food", "hide_on_map": false,
    "description": "Third-wave coffee", "phone": "+1 555 0100", "email": "hi@example.com",
    "url": "https://example.com/blue-bottle", "related_map": "13",
    "image_url": "https://cdn.example.com/p/501.png", "image": "https://cdn.example.com/old.png",
    "x": 120.3, "y": 45.5, "area": "100,40,140,40,140,50,100,50",
    "major": 3, "minor": 7, "campaigns": {"on_enter": ["c-1", 42], "on_exit": ["c-9"]},
    "latitude": 46.05, "longitude": 14.5, "rssi_offset": 2.2, "is_facility": 1
})";

// Defaults to map 12 of application 7. Passing another map changes only that part of the key,
// which the identity test uses to show that one id on two maps means two placemarks.
OVEditorKeyPtr mapKey(const std::string& map = "12", const std::string& app = "7") {
    return OVEditorKey::keyForMap(map, app);
}

OVPlacemarkPtr placemarkFrom(const JSON& json) { return OVPlacemark::placemarkWithJSON(json, mapKey()); }

// Counts the warnings it receives.
class WarningCounter : public foundation::Object, public OVLoggerProtocol {
public:
    // Locks because records may be delivered on another thread than the one reading the count.
    // Only the exact warn level is counted, so an error or info record leaves the number alone.
    void logMessage(const OVLogMessagePtr& message) override {
        std::lock_guard lock(mutex_);
        if (message->level() == OVLogLevelWarn) ++warnings_;
    }
    // Asks for the most detailed level, so that the choice of what counts is made in logMessage
    // and not by a threshold.
    OVLogLevel logLevel() const override { return OVLogLevelVerbose; }
    void setLogLevel(OVLogLevel) override {}
    std::shared_ptr<OVLogFormatter> formatter() const override { return nullptr; }
    void setFormatter(std::shared_ptr<OVLogFormatter>) override {}

    int warnings() {
        // Has to come before the lock is taken: logMessage needs the same mutex to deliver the
        // queued records, so waiting for them while holding it could block both sides.
        OVLog::loggers(); // waits for the records queued so far
        std::lock_guard lock(mutex_);
        return warnings_;
    }

private:
    std::mutex mutex_;
    int warnings_ = 0;
};

TEST(PlacemarkReading, EveryField) {
    auto placemark = placemarkFrom(JSON::parse(kFullPlacemark));
    ASSERT_NE(placemark, nullptr);
    // The id arrives as the number 501 and ends up in the key as the text "501". Its parent is the
    // map key passed to the reader.
    EXPECT_TRUE(placemark->key()->isEqualToKey(OVEditorKey::keyForPlacemark("501", mapKey())));
    EXPECT_EQ(placemark->type(), "cafe");
    EXPECT_EQ(placemark->name(), "Blue Bottle");
    EXPECT_EQ(placemark->uid(), "u-501");
    // FF8000 splits into the bytes 255, 128 and 0; each is divided by 255, which gives 1, 128/255
    // and 0.
    EXPECT_EQ(placemark->color(), Color::rgba(1, 128 / 255.0, 0));
    EXPECT_EQ(placemark->typeName(), "Cafe");
    EXPECT_EQ(placemark->typeCategory(), "food");
    EXPECT_FALSE(placemark->hideOnMap());
    EXPECT_EQ(placemark->accessibilityLabel(), "cafe Blue Bottle");
    EXPECT_EQ(placemark->placemarkDescription(), "Third-wave coffee");
    EXPECT_EQ(placemark->phone(), "+1 555 0100");
    EXPECT_EQ(placemark->email(), "hi@example.com");
    EXPECT_EQ(placemark->URL()->absoluteString(), "https://example.com/blue-bottle");
    // The record supplies only the identifier 13; application 7 is taken over from the map key the
    // placemark was read with.
    EXPECT_TRUE(placemark->relatedMapKey()->isEqualToKey(OVEditorKey::keyForMap("13", "7")));
    EXPECT_EQ(placemark->imageURL()->absoluteString(), "https://cdn.example.com/p/501.png") << "image_url wins";
    // Coordinates pass through single precision: 120.3 comes back as about 120.300003, so
    // comparing with the plain double 120.3 would fail. 45.5 is exact in binary and needs no cast.
    EXPECT_EQ(placemark->point(), (graphics::Point{static_cast<double>(120.3f), 45.5}));
    // The text holds x,y pairs, here the corners (100,40), (140,40), (140,50) and (100,50), a
    // rectangle around (120,45). ASSERT stops the test before an empty area is dereferenced.
    ASSERT_TRUE(placemark->area());
    EXPECT_TRUE(placemark->area()->containsPoint({120, 45}));
    EXPECT_EQ(placemark->major(), 3);
    EXPECT_EQ(placemark->minor(), 7);
    EXPECT_EQ(placemark->majorMinorNumber(), OVPackMajorMinor(3, 7));
    // The list mixes the text "c-1" with the number 42. The number is converted to text rather
    // than dropped, so both identifiers survive in their order.
    EXPECT_EQ(placemark->campaignEnterIds(), (std::vector<std::string>{"c-1", "42"}));
    EXPECT_EQ(placemark->campaignExitIds(), (std::vector<std::string>{"c-9"}));
    EXPECT_EQ(placemark->title().value(), "Blue Bottle");
    EXPECT_EQ(placemark->minimumZoomLevel(), OVZoomLevelWorld);
    EXPECT_EQ(placemark->maximumZoomLevel(), OVZoomLevelAtom);
    EXPECT_EQ(placemark->zPosition(), OVZPositionPlacemarkArea);
    EXPECT_TRUE(placemark->collides());
    EXPECT_EQ(placemark->isInflated(), false);
    EXPECT_EQ(placemark->coordinates(), (OVGPSCoordinate{46.05, 14.5}));
    EXPECT_EQ(placemark->rssiOffset(), 3);
    EXPECT_TRUE(placemark->isFacility());
    EXPECT_FALSE(placemark->mapName() || placemark->mapGroupName()) << "never filled in by the reader";
    // Six decimals make the single-precision x visible here too, hence 120.300003.
    EXPECT_EQ(placemark->description(), "<Placemark name=Blue Bottle type=cafe (120.300003, 45.500000) mapKey=12>");
}

TEST(PlacemarkReading, NoFieldsAtAll) {
    auto placemark = placemarkFrom(JSON::object());
    // A record without an id still gets a key: an empty identifier under the map it was read for.
    EXPECT_TRUE(placemark->key()->isEqualToKey(OVEditorKey::keyForPlacemark("", mapKey())));
    EXPECT_EQ(placemark->type(), "");
    EXPECT_EQ(placemark->name(), "");
    EXPECT_FALSE(placemark->color() || placemark->typeCategory() || placemark->phone() || placemark->email());
    EXPECT_FALSE(placemark->URL() || placemark->imageURL() || placemark->relatedMapKey() || placemark->area());
    EXPECT_FALSE(placemark->hideOnMap());
    EXPECT_EQ(placemark->point(), (graphics::Point{0, 0}));
    // Without x and y, point() reads as the origin while mapPoint() reports none. Code that must
    // not place such a record at the origin has to ask mapPoint().
    EXPECT_EQ(placemark->mapPoint(), std::nullopt);
    EXPECT_EQ(placemark->major(), 0);
    EXPECT_EQ(placemark->minor(), 0);
    EXPECT_EQ(placemark->majorMinorNumber(), std::nullopt);
    EXPECT_FALSE(placemark->campaignEnterIds() || placemark->campaignExitIds());
    // The title is an optional inside an optional: value() unwraps the outer one and the inner one
    // is the text. The name is "" at this point, yet the title is none, so the two are not
    // interchangeable.
    EXPECT_EQ(placemark->title().value(), std::nullopt);
    EXPECT_EQ(placemark->maximumZoomLevel(), OVZoomLevelAtom);
    EXPECT_EQ(placemark->zPosition(), OVZPositionPlacemarkDefault);
    EXPECT_TRUE(placemark->collides());
    EXPECT_EQ(placemark->coordinates(), std::nullopt);
    EXPECT_EQ(placemark->rssiOffset(), 0);
    EXPECT_FALSE(placemark->isFacility());
    EXPECT_EQ(placemark->searchIcon(), nullptr) << "no type, no icon";
}

TEST(PlacemarkReading, HiddenTypesAreHiddenWhateverTheJSONSays) {
    struct Case {
        const char* type;
        bool hideOnMap;
        bool hidden;
    };
    // The first three types are hidden even with the flag off; the others follow the flag. The
    // type has to match in full: "beacons" stays visible although it begins with "beacon".
    for (const auto& c :
         {Case{"beacon", false, true}, Case{"outdoor_area", false, true}, Case{"exclusion_area", false, true},
          Case{"cafe", true, true}, Case{"cafe", false, false}, Case{"beacons", false, false}}) {
        EXPECT_EQ(placemarkFrom({{"type", c.type}, {"hide_on_map", c.hideOnMap}})->hideOnMap(), c.hidden) << c.type;
    }
}

TEST(PlacemarkReading, BeaconNumbersNeedBothHalves) {
    struct Case {
        JSON json;
        std::uint16_t major, minor;
        std::optional<std::uint32_t> packed;
    };
    // Both numbers are taken or neither: a lone major 3 reads as 0 and 0 without a packed value,
    // and so does a major sent as the text "3". Packing puts the major in the upper 16 bits and
    // the minor in the lower, so 3 and 7 give 3 * 65536 + 7 = 196615, and 65535 twice fills all 32
    // bits.
    const Case cases[] = {
        {{{"major", 3}, {"minor", 7}}, 3, 7, 3u * 65536 + 7},
        {{{"major", 65535}, {"minor", 65535}}, 65535, 65535, 0xFFFFFFFFu},
        {{{"major", 3}}, 0, 0, std::nullopt},
        {{{"minor", 7}}, 0, 0, std::nullopt},
        {{{"major", "3"}, {"minor", 7}}, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        auto placemark = placemarkFrom(c.json);
        EXPECT_EQ(placemark->major(), c.major) << c.json;
        EXPECT_EQ(placemark->minor(), c.minor) << c.json;
        EXPECT_EQ(placemark->majorMinorNumber(), c.packed) << c.json;
        // Ties the table's literals to the packing helper, so that the reader and the helper
        // cannot drift apart in bit order. Rows without a packed value have nothing to compare.
        if (c.packed) {
            EXPECT_EQ(*c.packed, OVPackMajorMinor(c.major, c.minor));
        }
    }
}

TEST(PlacemarkReading, StackingAndZoomLimitsFollowTheType) {
    struct Case {
        JSON json;
        double maximumZoom;
        double z;
    };
    // Label stacking hangs on the prefix "label_", underscore included: "label" and "labelled" are
    // stacked like other types. The zoom limits go by prefix as well, since "label_building_north"
    // gets the building limit, and a label without a limit of its own, such as "label_room", stays
    // visible up to the atom level. For the other types an area decides the stacking: empty text
    // still counts as an area, null does not.
    const Case cases[] = {
        {{{"type", "label_campus"}}, OVZoomLevelLargeBuilding, OVZPositionPlacemarkLabel},
        {{{"type", "label_building_north"}}, OVZoomLevelLargeStore, OVZPositionPlacemarkLabel},
        {{{"type", "label_department"}}, OVZoomLevelDepartment, OVZPositionPlacemarkLabel},
        {{{"type", "label_room"}}, OVZoomLevelAtom, OVZPositionPlacemarkLabel},
        {{{"type", "label"}}, OVZoomLevelAtom, OVZPositionPlacemarkDefault},
        {{{"type", "label"}, {"area", "0,0,1,0,1,1"}}, OVZoomLevelAtom, OVZPositionPlacemarkArea},
        {{{"type", "labelled"}}, OVZoomLevelAtom, OVZPositionPlacemarkDefault},
        {{{"type", "cafe"}, {"area", nullptr}}, OVZoomLevelAtom, OVZPositionPlacemarkDefault},
        {{{"type", "cafe"}, {"area", ""}}, OVZoomLevelAtom, OVZPositionPlacemarkArea},
    };
    for (const auto& c : cases) {
        auto placemark = placemarkFrom(c.json);
        EXPECT_EQ(placemark->maximumZoomLevel(), c.maximumZoom) << c.json;
        EXPECT_EQ(placemark->minimumZoomLevel(), 0) << c.json;
        EXPECT_EQ(placemark->zPosition(), c.z) << c.json;
    }
    // Checks the parsed value itself, since the table above sees a null area only through the
    // stacking it leads to.
    EXPECT_EQ(placemarkFrom({{"area", nullptr}})->area(), std::nullopt);
}

TEST(PlacemarkReading, ValueConversions) {
    struct Offset {
        JSON value;
        double expected;
    };
    // Fractions are rounded up, not to the nearest: 2.2 becomes 3 and -2.7 becomes -2, while 4
    // stays 4. Text and null are not converted and give 0.
    for (const auto& c : {Offset{2.2, 3}, Offset{-2.7, -2}, Offset{4, 4}, Offset{"3", 0}, Offset{nullptr, 0}})
        EXPECT_EQ(placemarkFrom({{"rssi_offset", c.value}})->rssiOffset(), c.expected) << c.value;

    struct Hex {
        const char* text;
        std::optional<Color> color;
    };
    // The "0x" prefix, lower case and leading spaces are accepted. Short text fills the low end,
    // so "FF" means 0x0000FF, pure blue. Text that does not begin with a hex number, such as
    // "#00FF00", gives no colour at all. Each row runs through the helper and through the reader,
    // which must agree.
    for (const auto& c :
         {Hex{"00FF00", Color::green()}, Hex{"0xff8000", Color::rgba(1, 128 / 255.0, 0)}, Hex{"  FF", Color::blue()},
          Hex{"#00FF00", std::nullopt}, Hex{"zz", std::nullopt}, Hex{"", std::nullopt}}) {
        EXPECT_EQ(OV_UIColorWithHexString(std::string(c.text)), c.color) << c.text;
        EXPECT_EQ(placemarkFrom({{"color", c.text}})->color(), c.color) << c.text;
    }

    // Only numbers say "facility"; coordinates need both numbers.
    EXPECT_FALSE(placemarkFrom({{"is_facility", "1"}})->isFacility());
    EXPECT_FALSE(placemarkFrom({{"latitude", 46.05}})->coordinates());
    // Text fields without text are none; an image falls back to "image".
    auto sparse = placemarkFrom({{"phone", ""}, {"url", 5}, {"image_url", ""}, {"image", "https://cdn.example/i.png"}});
    // A url sent as the number 5 is none: unlike ids and campaign entries, numbers are not turned
    // into text for this field.
    EXPECT_FALSE(sparse->phone() || sparse->URL());
    EXPECT_EQ(sparse->imageURL()->absoluteString(), "https://cdn.example/i.png");
    // Campaign lists that are not lists are none.
    EXPECT_FALSE(placemarkFrom({{"campaigns", {{"on_enter", "c-1"}}}})->campaignEnterIds());
    // A related map needs an application to lie in.
    auto orphan = OVPlacemark::placemarkWithJSON(JSON{{"related_map", "13"}}, OVEditorKey::keyWithIdentifier("12"));
    EXPECT_EQ(orphan->relatedMapKey(), nullptr);
}

TEST(PlacemarkReading, TitlesAndSearchTitles) {
    auto spaces = placemarkFrom({{"name", "   "}, {"type_name", "Restroom"}});
    EXPECT_EQ(spaces->title().value(), "   ") << "the title only needs a character";
    // The search title is stricter than the title: a name of only spaces is passed over and the
    // type name is used in its place.
    EXPECT_EQ(spaces->searchTitleText(), "Restroom");
    auto unnamed = placemarkFrom({{"type_name", "Restroom"}});
    EXPECT_EQ(unnamed->title().value(), "Restroom");
}

// Names come from the editor service: one longer than OVMaximumNameLength
// bytes is cut at a character boundary and ends in an ellipsis, so that a
// hostile record is neither kept nor laid out whole; one that fits is kept
// as it is.
TEST(PlacemarkReading, NamesAreBounded) {
    for (const auto& name : coretests::outsideNames("Room ")) {
        // Shows just the first 8 bytes in a failure message, since the names under test can be
        // very long.
        SCOPED_TRACE(name.substr(0, 8));
        // The expected text comes from the shared truncation helper with the same limit, so the
        // reader is held to that helper's exact cut, byte for byte.
        const std::string kept = foundation::truncatedText(name, OVMaximumNameLength);
        const auto named = placemarkFrom({{"name", name}, {"type_name", "Restroom"}});
        EXPECT_EQ(named->name(), kept);
        EXPECT_EQ(named->title(), kept);
        EXPECT_EQ(named->searchTitleText(), kept);
        // With no name the title is taken from the type name, so that text needs the same bound;
        // otherwise a long one would still reach the title.
        const auto typed = placemarkFrom({{"type_name", name}});
        EXPECT_EQ(typed->typeName(), kept);
        EXPECT_EQ(typed->title(), kept);
    }
    // Relies on outsideNames returning a name within the limit as its last entry, so the order of
    // that list matters. Comparing with the uncut text catches a limit that trims too early.
    const std::string fits = coretests::outsideNames("Room ").back();
    EXPECT_EQ(placemarkFrom({{"name", fits}})->name(), fits);
}

TEST(PlacemarkReading, TheApplicationFormFindsTheMap) {
    struct Case {
        JSON json;
        const char* map;
    };
    // A textual "map" wins over "map_id". A "map" that is not text is skipped rather than
    // converted, so 12 gives way to "13", although a numeric id is accepted elsewhere. With
    // neither field the map identifier is empty, but the map key still exists under application 7.
    const Case cases[] = {
        {{{"map", "5"}, {"map_id", "6"}}, "5"},
        {{{"map", 12}, {"map_id", "13"}}, "13"},
        {{{"map_id", "6"}}, "6"},
        {JSON::object(), ""},
    };
    for (const auto& c : cases) {
        auto placemark = OVPlacemark::placemarkWithJSONApp(c.json, OVEditorKey::keyWithIdentifier("7"));
        EXPECT_TRUE(placemark->key()->parent()->isEqualToKey(OVEditorKey::keyForMap(c.map, "7"))) << c.json;
    }
}

// The record's own "map" field does not make up for a missing key argument: both readers and the
// constructor with a point throw on null. Only the constructor without arguments yields a
// placemark that has no key.
TEST(PlacemarkReading, MissingKeysThrow) {
    const JSON json = {{"id", 1}, {"map", "12"}};
    EXPECT_THROW(OVPlacemark::placemarkWithJSON(json, nullptr), foundation::Exception);
    EXPECT_THROW(OVPlacemark::placemarkWithJSONApp(json, nullptr), foundation::Exception);
    EXPECT_THROW(OVPlacemark(nullptr, {1, 2}), foundation::Exception);
}

// The map screen's details model is such a subclass.
class DetailedPlacemark : public OVPlacemark {
public:
    std::string hours;

protected:
    // The base reader has to be called, or the key, name and other inherited fields would stay
    // unset. A missing "hours" becomes "", but one that is present must be text, because
    // nlohmann's value() throws on a type mismatch.
    void readJSON(const JSON& json, const std::shared_ptr<const OVEditorKey>& mapKey) override {
        OVPlacemark::readJSON(json, mapKey);
        hours = json.value("hours", "");
    }
};

TEST(PlacemarkReading, SubclassesGetTheirOwnTypeAndReader) {
    auto detailed = OVPlacemark::placemarkWithJSONApp<DetailedPlacemark>(
        JSON{{"map", "12"}, {"name", "Kiosk"}, {"hours", "9-17"}}, OVEditorKey::keyWithIdentifier("7"));
    // Stops the build if the template handed back a pointer to the base class, so callers can
    // reach hours without a cast.
    static_assert(std::is_same_v<decltype(detailed), std::shared_ptr<DetailedPlacemark>>);
    EXPECT_EQ(detailed->hours, "9-17");
    EXPECT_EQ(detailed->name(), "Kiosk");
}

TEST(PlacemarkIdentity, EqualByKeyOnly) {
    // The number 1 and the text "1" give the same key, so a and b are equal and must share a hash,
    // even though name and position differ. otherMap has the same id under map 13 and is not
    // equal, so the parent key counts too.
    auto a = placemarkFrom({{"id", 1}, {"name", "A"}});
    auto b = placemarkFrom({{"id", "1"}, {"name", "B"}, {"x", 5}});
    auto otherMap = OVPlacemark::placemarkWithJSON(JSON{{"id", 1}}, mapKey("13"));
    OVPointAnnotation plain;
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(*otherMap));
    EXPECT_FALSE(a->isEqual(plain));
    EXPECT_FALSE(a->isEqualToPlacemark(nullptr));
    OVPlacemark keyless;
    EXPECT_FALSE(keyless.isEqualToPlacemark(&keyless)) << "without a key nothing is equal";
}

TEST(PlacemarkSearchDisplay, Texts) {
    auto warnings = std::make_shared<WarningCounter>();
    OVLog::Scope logFacility;
    OVLog::setLoggers({warnings});

    struct Case {
        std::optional<std::string> group, map;
        std::string subText;
    };
    // Group and map are joined with " - ", group first. A group of one space is returned alone and
    // the map name is left out.
    const Case cases[] = {
        {"B", "Level 2", "B - Level 2"}, {std::nullopt, "Level 2", "Level 2"}, {"B", std::nullopt, "B"},
        {" ", "Level 2", " "},           {std::nullopt, std::nullopt, ""},
    };
    auto placemark = placemarkFrom(JSON::parse(kFullPlacemark));
    for (const auto& c : cases) {
        // One placemark serves all rows, so both names are set every time, none included;
        // otherwise a name from the row before would carry over.
        placemark->setMapGroupName(c.group);
        placemark->setMapName(c.map);
        EXPECT_EQ(placemark->searchSubText(), c.subText);
    }
    EXPECT_EQ(warnings->warnings(), 1) << "only the case with neither name warns";

    EXPECT_EQ(placemark->mapKeyIdentifier(), "12");
    EXPECT_EQ(placemark->searchIconFillColor(), Color::rgba(1, 128 / 255.0, 0));
    // A record without a colour is filled black, so callers get a colour even where color() is
    // none.
    EXPECT_EQ(placemarkFrom(JSON::object())->searchIconFillColor(), Color::black());
    EXPECT_EQ(placemark->searchIconTintColor(), Color::white());
    EXPECT_EQ(placemark->mapPoint(), placemark->point());
    EXPECT_EQ(placemark->searchUniqueIdentifier(), std::nullopt);
    EXPECT_EQ(placemark->distanceToUser(), std::nullopt);

    // Set up before the icon is requested, as the icon is looked up among these resources.
    testsupport::useKitResources();
    auto icon = placemark->searchIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), (graphics::Size{30, 30}));
}

TEST(PlacemarkSearchRecords, AttributeSetActivityAndItem) {
    // The empty thumbnail expected below depends on this, so the test stops here if a provider is
    // already installed.
    ASSERT_EQ(OVPlacemarkImageProvider::installed(), nullptr) << "the core alone has no badges";
    auto placemark = placemarkFrom(JSON::parse(kFullPlacemark));

    struct Case {
        std::optional<std::string> map, group, subtitle;
        std::string description;
    };
    // The map name comes first here, the reverse of searchSubText: "Level 2 - B" against "B -
    // Level 2". A group without a map is ignored; the subtitle is used next, and after that the
    // type name "Cafe".
    const Case cases[] = {
        {"Level 2", "B", "Sub", "Level 2 - B"},
        {"Level 2", std::nullopt, "Sub", "Level 2"},
        {std::nullopt, "B", "Sub", "Sub"},
        {std::nullopt, "B", std::nullopt, "Cafe"},
    };
    for (const auto& c : cases) {
        placemark->setMapName(c.map);
        placemark->setMapGroupName(c.group);
        placemark->setSubtitle(c.subtitle);
        EXPECT_EQ(placemark->attributeSet()->contentDescription(), c.description);
    }

    // The placemark still has the last row's values: no map name, group "B" and no subtitle. The
    // activity and the item are compared with this set below, so changing the placemark in between
    // would break those checks.
    auto set = placemark->attributeSet();
    EXPECT_EQ(set->contentType(), kOVPlacemarkUserActivityDomainIdentifier);
    EXPECT_EQ(set->title(), "Blue Bottle");
    EXPECT_EQ(set->keywords(), (std::vector<std::string>{"Blue Bottle", "Cafe"}));
    EXPECT_TRUE(set->thumbnailData().empty()) << "no image provider installed";
    // Two calls give two objects, which is why the comparisons below use isEqual and not the
    // pointers.
    EXPECT_NE(placemark->attributeSet(), set) << "built anew on every call";

    auto activity = placemark->userActivity();
    EXPECT_EQ(activity->activityType(), kOVPlacemarkUserActivityDomainIdentifier);
    EXPECT_EQ(activity->title(), "Blue Bottle");
    // The activity holds its keywords as a set, so their order can be checked only on the
    // attribute set, which keeps a list.
    EXPECT_EQ(activity->keywords(), (std::set<std::string>{"Blue Bottle", "Cafe"}));
    // The id comes out as text although the record sent a number. The version is spelled out in
    // both expectations, so they must change together with the value the activity reports.
    EXPECT_EQ(activity->userInfo(), (JSON{{"id", "501"}, {"type", "cafe"}, {"uid", "u-501"}, {"version", "5.8.0"}}));
    EXPECT_TRUE(activity->contentAttributeSet()->isEqual(*set));
    EXPECT_TRUE(activity->isEligibleForSearch());
    // Missing values are explicit nulls.
    EXPECT_EQ(OVPlacemark().userActivity()->userInfo(),
              (JSON{{"id", nullptr}, {"type", nullptr}, {"uid", nullptr}, {"version", "5.8.0"}}));

    auto item = placemark->searchItem();
    ASSERT_NE(item, nullptr);
    // The identifier is the domain, a colon and the key's path from the application downwards:
    // application 7, map 12, placemark 501.
    EXPECT_EQ(item->uniqueIdentifier(),
              std::string(kOVPlacemarkUserActivityDomainIdentifier) + ":location/7/map/12/placemark/501");
    EXPECT_EQ(item->domainIdentifier(), kOVPlacemarkUserActivityDomainIdentifier);
    EXPECT_TRUE(item->attributeSet()->isEqual(*set));

    // The empty identifier is present; a map without an application is not enough.
    EXPECT_EQ(OVPlacemark(mapKey(), {1, 2}).searchItem()->uniqueIdentifier(),
              std::string(kOVPlacemarkUserActivityDomainIdentifier) + ":location/7/map/12/placemark/");
    EXPECT_EQ(OVPlacemark(OVEditorKey::keyWithIdentifier("12"), {1, 2}).searchItem(), nullptr);
    EXPECT_EQ(OVPlacemark().searchItem(), nullptr);
}

} // namespace
