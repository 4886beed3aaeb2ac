/*
 * Checks the entry that remembers a chosen search result: how it is made from a result, when two
 * entries are equal, what survives archiving, and how the factory picks the class to build.
 * Results go in as placemarks, tags or a stand-alone hit type, and come out as items with a key, a
 * type and a timestamp. A host subclass shows that typing and decoding follow the class set on the
 * factory. Refused items are seen as null pointers together with a logged message, so several
 * tests count log lines as well as results.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentItem.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Live/OVTag.h"
#include "Classes/MapScreen/SearchSheet/OVDRecentItemFactory.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Tests/Support/InstallableExpectations.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

using foundation::JSON;

namespace {

// Gives the placemark a map key as well as its identifier, which lets a test show that an item
// made from it still starts without a map key.
OVPlacemarkPtr placemark(const std::string& identifier) {
    return OVPlacemark::placemarkWithJSON(JSON{{"id", identifier}, {"name", "Kitchen"}},
                                          OVEditorKey::keyForMap("floor-1", std::string("venue-1")));
}

// A tag is identified by its MAC address, and that address becomes the key of the item made from
// it.
OVTagPtr tag(const std::string& mac) { return OVTag::tagWithJSON(JSON{{"mac", mac}, {"name", "Wheelchair 1"}}); }

// A hit of another kind: a map, say, or a host's own.
class OtherHit : public foundation::Object, public OVDSearchResultDisplayable {
public:
    // Either argument may be missing, so a test decides whether the hit can be identified by its
    // key, by its unique identifier, or not at all.
    OtherHit(OVEditorKeyPtr key, std::optional<std::string> unique)
        : key_(std::move(key)), unique_(std::move(unique)) {}
    OVEditorKeyPtr key() const override { return key_; }
    std::string searchTitleText() const override { return "Other"; }
    graphics::ImagePtr searchIcon() const override { return nullptr; }
    graphics::Color searchIconFillColor() const override { return graphics::Color::black(); }
    graphics::Color searchIconTintColor() const override { return graphics::Color::white(); }
    std::optional<std::string> mapKeyIdentifier() const override { return std::nullopt; }
    std::optional<std::string> searchUniqueIdentifier() const override { return unique_; }

private:
    OVEditorKeyPtr key_;
    std::optional<std::string> unique_;
};

// A host's items: placemarks of one kind count as white-label entries.
class HostItem : public OVDSheetSearchRecentItem {
public:
    using OVDSheetSearchRecentItem::OVDSheetSearchRecentItem;
    // Hides the static function of the base class and calls it first, so just the placemark type
    // is replaced. Being static it is not virtual: the override takes effect where the code is
    // told the class, as setRecentItemClass does.
    static OVDSheetSearchRecentType typeForResult(const OVDSearchResultDisplayable& result) {
        const auto type = OVDSheetSearchRecentItem::typeForResult(result);
        return type == OVDSheetSearchRecentTypePlacemark ? OVDSheetSearchRecentTypeWhitelabel : type;
    }
    static const foundation::CodingClass& codingClass() {
        // The function-local static gives the class one coding object with one address, which the
        // factory test compares by pointer. Decoding goes through HostItem's own instantiation, so
        // an archive of this class comes back as a HostItem.
        static const foundation::CodingClass coding{"HostItem", &decodeWithCoder<HostItem>};
        return coding;
    }
    std::string_view codingClassName() const override { return codingClass().name; }
};

TEST(SheetSearchRecentItem, MadeFromChosenResults) {
    const foundation::Date when(1'750'000'000);
    struct Case {
        const char* name;
        OVDSearchResultDisplayablePtr result;
        std::optional<std::string> key;
        OVDSheetSearchRecentType type;
    };
    // The key wins over the unique identifier: the hit with key "floor-2" and identifier "x" is
    // remembered as "floor-2". An identifier of a space and a line break counts as blank, so the
    // last case yields no item and its type of 0 is not compared.
    const Case cases[] = {
        {"placemark", placemark("106"), "106", OVDSheetSearchRecentTypePlacemark},
        {"tag", tag("AC233F000001"), "AC233F000001", OVDSheetSearchRecentTypeTag},
        {"other with a key", std::make_shared<OtherHit>(OVEditorKey::keyWithIdentifier("floor-2"), "x"), "floor-2",
         OVDSheetSearchRecentTypeUnknown},
        {"other by its unique identifier", std::make_shared<OtherHit>(nullptr, "u-7"), "u-7",
         OVDSheetSearchRecentTypeUnknown},
        {"other without either", std::make_shared<OtherHit>(nullptr, " \n"), std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto item = OVDSheetSearchRecentItem::itemWithResult(*c.result, when);
        // A case without a key expects a null item, so it must stop here before the checks below
        // dereference it.
        if (!c.key) {
            EXPECT_EQ(item, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->key(), *c.key) << c.name;
        EXPECT_EQ(item->type(), c.type) << c.name;
        EXPECT_EQ(item->timestamp(), when) << c.name;
        // Holds even for the placemark that was built with a map key: making an item from a result
        // does not fill it in.
        EXPECT_EQ(item->mapKey(), nullptr) << c.name;
    }
}

TEST(SheetSearchRecentItem, EqualByKeyAndDescribedByKind) {
    auto one = OVDSheetSearchRecentItem::itemWithKey("106", OVDSheetSearchRecentTypePlacemark, foundation::Date(1));
    // Same key but another type and date, which shows that neither takes part in equality.
    auto again = OVDSheetSearchRecentItem::itemWithKey("106", OVDSheetSearchRecentTypeTag, foundation::Date(2));
    auto other = OVDSheetSearchRecentItem::itemWithKey("107", OVDSheetSearchRecentTypePlacemark);
    EXPECT_TRUE(one->isEqual(*again));
    // Equal items must hash alike, or hashed containers would hold the same recent twice.
    EXPECT_EQ(one->hash(), again->hash());
    EXPECT_FALSE(one->isEqual(*other));
    EXPECT_FALSE(one->isEqual(*OVEditorKey::keyWithIdentifier("106"))) << "only items";
    EXPECT_TRUE(one->isEqual(HostItem("106", OVDSheetSearchRecentTypePlacemark))) << "a subclass's too";

    testsupport::LogCapture log;
    // One rejection per pair: a good key with the unknown type 0, a blank key, and no key. Each
    // logs once, hence the count of three below.
    for (auto [key, type] :
         {std::pair<std::optional<std::string>, OVDSheetSearchRecentType>{"1", 0}, {" ", 1}, {std::nullopt, 2}})
        EXPECT_EQ(OVDSheetSearchRecentItem::itemWithKey(key, type), nullptr);
    EXPECT_EQ(log.countContaining("tried to instantiate a recent of with bad data"), 3u);

    // Type 0 has a name of its own, while 9 is not a known type: it prints an empty name and
    // accounts for the single warning. The constructor is called directly because itemWithKey
    // would refuse type 0.
    const std::pair<OVDSheetSearchRecentType, std::string> names[] = {
        {0, "unknown"}, {1, "placemark"}, {2, "tag"}, {3, "whitelabel"}, {9, ""}};
    for (const auto& [type, name] : names)
        EXPECT_EQ(OVDSheetSearchRecentItem("AC233F000001", type).description(),
                  "<OVDSheetSearchRecentItem id:AC233F000001 type:" + name + ">");
    EXPECT_EQ(log.countContaining("unknown recent type"), 1u);
}

TEST(SheetSearchRecentItem, ArchivesRoundTripAndBadOnesDoNotComeBack) {
    const auto mapKey = OVEditorKey::keyForMap("floor-2", std::string("venue-1"));
    // The quarter second shows that fractions of the timestamp survive. It is exact in binary, so
    // the comparison after decoding can be exact too.
    const OVDSheetSearchRecentItem stored("204", OVDSheetSearchRecentTypePlacemark, foundation::Date(1'750'000'000.25),
                                          mapKey);
    const auto archive = foundation::KeyedArchiver::archivedDataWithRootObject(stored);
    ASSERT_TRUE(archive);
    const auto item = foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVDSheetSearchRecentItem>(*archive);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->key(), "204");
    EXPECT_EQ(item->type(), OVDSheetSearchRecentTypePlacemark);
    EXPECT_EQ(item->timestamp(), foundation::Date(1'750'000'000.25));
    ASSERT_NE(item->mapKey(), nullptr) << "an item read back keeps its map key";
    EXPECT_TRUE(item->mapKey()->isEqualToKey(mapKey));

    testsupport::LogCapture log;
    // The constructor accepts the unknown type and archiving writes it. The check comes on
    // decoding, which logs the same message as itemWithKey and returns null.
    const OVDSheetSearchRecentItem unknown("floor-2", OVDSheetSearchRecentTypeUnknown, foundation::Date(1));
    const auto unknownArchive = foundation::KeyedArchiver::archivedDataWithRootObject(unknown);
    ASSERT_TRUE(unknownArchive) << "archived";
    EXPECT_EQ(foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVDSheetSearchRecentItem>(*unknownArchive), nullptr)
        << "but does not come back";
    EXPECT_EQ(log.countContaining("tried to instantiate a recent of with bad data"), 1u);
}

TEST(RecentItemFactory, MakesItemsOfTheClassSet) {
    testsupport::expectReadsTheInstalled<OVDRecentItemFactory>([] { return OVDRecentItemFactory::shared(); });

    // Time moves only when the test advances it, so timestamps can be compared for equality with
    // the clock.
    foundation::ManualClock::Scope clock;
    OVDRecentItemFactory::Scope scope;
    auto factory = OVDRecentItemFactory::shared();
    EXPECT_EQ(factory->description(), "<OVDRecentItemFactory class=OVDSheetSearchRecentItem>");
    EXPECT_EQ(factory->recentItemWithDisplayable(nullptr), nullptr);
    auto plain = factory->recentItemWithDisplayable(placemark("106"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->timestamp(), clock->now()) << "stamped when made";
    EXPECT_EQ(plain->type(), OVDSheetSearchRecentTypePlacemark);

    factory->setRecentItemClass<HostItem>();
    EXPECT_EQ(factory->description(), "<OVDRecentItemFactory class=HostItem>");
    EXPECT_EQ(factory->recentItemClass().coding, &HostItem::codingClass());
    // Moves the clock between the two items, so a timestamp kept from the first one would fail the
    // comparison below.
    clock->advance(2);
    auto hosts = factory->recentItemWithDisplayable(placemark("106"));
    ASSERT_NE(std::dynamic_pointer_cast<HostItem>(hosts), nullptr);
    EXPECT_EQ(hosts->type(), OVDSheetSearchRecentTypeWhitelabel) << "the subclass's own typing";
    EXPECT_EQ(hosts->timestamp(), clock->now());
    // HostItem rewrites the placemark type alone, so a tag keeps its type.
    EXPECT_EQ(factory->recentItemWithDisplayable(tag("AC233F000002"))->type(), OVDSheetSearchRecentTypeTag);
}

} // namespace
