// Amenity shortcuts made from placemarks: which placemarks make one, their
// identity (all restrooms are one), titles and icons, and padding.

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchAmenityItem.h"
#include "Tests/Classes/MapScreen/AmenityFixture.h"
#include "Tests/Support/LogCapture.h"
#include "controls/Helpers/OVDResources.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using mapscreentests::samplePlacemark;

// Makes amenity shortcuts from placemarks through three factories and checks what each yields. The
// first returns null for a type that is not listed, the overflow one makes an item regardless, and
// the padding one makes a blank. Identity rests on the placemark type after the restroom variants
// have been folded into one, so two shortcuts may be equal and still carry different titles. Items
// without a type stand outside this and equal nothing.
class AmenityItem : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useKitResources(); }

    static OVPlacemarkPtr placemark(const std::string& type, const std::string& typeName,
                                    std::optional<std::string> category) {
        auto placemark = std::make_shared<OVPlacemark>();
        placemark->setType(type);
        placemark->setTypeName(typeName);
        placemark->setTypeCategory(std::move(category));
        placemark->setColor(graphics::Color::rgba(0.2, 0.4, 0.6));
        return placemark;
    }
    // The icons are compared as pointers, so the checks rely on the same type, size and colour
    // yielding the same image object. A change of size or colour in the item has to be repeated
    // here.
    static graphics::ImagePtr glyph(const std::string& type) {
        return OVDResources::mapIconNamed(type, {55, 55}, graphics::Color::white());
    }
};

TEST_F(AmenityItem, SamplePlacemarksAndTheShortcutsTheyMake) {
    struct Case {
        const char* type;
        bool listed;
        const char* placemarkType;
        const char* title;
    };
    // The restroom variants all come out as "restroom" with its title. The last three types are
    // not listed, yet their placemarks can still be turned into items.
    const std::vector<Case> cases{
        {"exit", true, "exit", "Exit"},
        {"information", true, "information", "Information"},
        {"elevator", true, "elevator", "Lift"},
        {"first_aid", true, "first_aid", "First aid"},
        {"water_fountain", true, "water_fountain", "Water fountain"},
        {"restroom_women", true, "restroom", "Toilets"},
        {"restroom_ada", true, "restroom", "Toilets"},
        {"restroom", true, "restroom", "Toilets"},
        {"stairs", false, "stairs", "Stairs"},
        {"cafe", false, "cafe", "Café"},
        {"conference_room", false, "conference_room", "Meeting room"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto source = samplePlacemark(c.type);
        const auto listed = OVDSheetSearchAmenityItem::withPlacemark(*source);
        EXPECT_EQ(listed != nullptr, c.listed);
        // An unlisted placemark gives null above, so the overflow factory supplies the item and
        // the remaining checks hold for both kinds alike.
        const auto item = listed ? listed : OVDSheetSearchAmenityItem::asOverflowWithPlacemark(*source);
        EXPECT_EQ(item->placemarkType(), c.placemarkType);
        EXPECT_EQ(item->title(), c.title);
        EXPECT_EQ(item->placemarkTypeName(), c.title);
        EXPECT_EQ(item->color(), source->color());
        EXPECT_EQ(item->icon(), glyph(c.placemarkType)) << "the white glyph of the shortcut's type";
        EXPECT_FALSE(item->isPadding());
    }
}

TEST_F(AmenityItem, AllRestroomsAreOneShortcutEachTitledWithItsOwnCategory) {
    // The type name and the category differ on purpose: for a restroom the category wins, so
    // "Gents" must not appear. Other amenities put the type name first, as the fallback test shows
    // with the elevator.
    const auto men = OVDSheetSearchAmenityItem::withPlacemark(*placemark("restroom_men", "Gents", "Men's rooms"));
    const auto women =
        OVDSheetSearchAmenityItem::withPlacemark(*placemark("restroom_women_ada", "Ladies", "Women's rooms"));
    ASSERT_TRUE(men && women);
    EXPECT_TRUE(men->isEqual(*women));
    // Equal items need equal hashes, or a hashed collection would hold the restrooms as separate
    // entries.
    EXPECT_EQ(men->hash(), women->hash());
    EXPECT_EQ(men->placemarkType(), "restroom");
    EXPECT_EQ(men->title(), "Men's rooms");
    EXPECT_EQ(women->title(), "Women's rooms");
    EXPECT_EQ(men->icon(), glyph("restroom"));
    EXPECT_EQ(women->icon(), glyph("restroom"));

    const auto staff = placemark("restroom_staff", "Staff toilet", "Toilets");
    // The name alone does not get a restroom listed. As overflow it is still folded into
    // "restroom", and so equals the listed ones.
    EXPECT_EQ(OVDSheetSearchAmenityItem::withPlacemark(*staff), nullptr) << "not a listed restroom type";
    const auto overflow = OVDSheetSearchAmenityItem::asOverflowWithPlacemark(*staff);
    EXPECT_EQ(overflow->placemarkType(), "restroom");
    EXPECT_TRUE(overflow->isEqual(*men));
}

TEST_F(AmenityItem, TheTitleFallsBackToTheCategoryThenToNothingWithAWarning) {
    testsupport::LogCapture log;
    // A type name of only blanks and line breaks counts as missing, so the category takes its
    // place without a warning.
    const auto transport = OVDSheetSearchAmenityItem::withPlacemark(*placemark("elevator", " \n", "Transport"));
    ASSERT_TRUE(transport);
    EXPECT_EQ(transport->title(), "Transport");
    EXPECT_EQ(log.countContaining("no valid amenity shortcut title"), 0u);

    // With the category blank too, the title and the type name end up as empty strings, not as
    // missing values, and one warning names the placemark.
    const auto untitled = OVDSheetSearchAmenityItem::withPlacemark(*placemark("elevator", "", " "));
    ASSERT_TRUE(untitled);
    EXPECT_EQ(untitled->title(), "");
    EXPECT_EQ(untitled->placemarkTypeName(), "");
    EXPECT_EQ(untitled->icon(), glyph("elevator")) << "still a shortcut";
    EXPECT_EQ(log.countContaining("no valid amenity shortcut title for placemark: <Placemark"), 1u);
}

TEST_F(AmenityItem, APlacemarkWithoutATypeMakesNoShortcut) {
    const auto untyped = placemark("", "Somewhere", "Places");
    EXPECT_EQ(OVDSheetSearchAmenityItem::withPlacemark(*untyped), nullptr);
    const auto overflow = OVDSheetSearchAmenityItem::asOverflowWithPlacemark(*untyped);
    // The empty type string becomes a missing type, and without a type there is no icon to look
    // up.
    EXPECT_EQ(overflow->placemarkType(), std::nullopt);
    EXPECT_EQ(overflow->icon(), nullptr);
    // Not even itself, so a search by equality cannot find such an item.
    EXPECT_FALSE(overflow->isEqual(*overflow)) << "an item without a type equals nothing";
}

TEST_F(AmenityItem, PaddingIsBlankAndEqualsNothing) {
    const auto padding = OVDSheetSearchAmenityItem::asPadding();
    const auto other = OVDSheetSearchAmenityItem::asPadding();
    EXPECT_TRUE(padding->isPadding());
    EXPECT_EQ(padding->title(), "");
    EXPECT_EQ(padding->color(), graphics::Color::clear());
    EXPECT_EQ(padding->icon(), nullptr);
    EXPECT_EQ(padding->placemarkType(), std::nullopt);
    EXPECT_EQ(padding->placemarkTypeName(), std::nullopt);
    // Two fillers look alike but must stay distinct, or several of them in one row would count as
    // the same shortcut.
    EXPECT_FALSE(padding->isEqual(*other));
    EXPECT_EQ(padding->description(), "<OVDSheetSearchAmenityItem placemarkType=(null)>");
    EXPECT_EQ(OVDSheetSearchAmenityItem::withPlacemark(*samplePlacemark("exit"))->description(),
              "<OVDSheetSearchAmenityItem placemarkType=exit>");
}

TEST_F(AmenityItem, TheListedTypes) {
    const auto& whitelist = OVDSheetSearchAmenityItem::amenityWhitelist();
    // Pins the length of the list, so adding or removing a type has to be matched here.
    EXPECT_EQ(whitelist.size(), 19u);
    for (const auto& type : whitelist) {
        SCOPED_TRACE(type);
        // Guards against a listed type that the factory nevertheless turns down.
        EXPECT_NE(OVDSheetSearchAmenityItem::withPlacemark(*placemark(type, "Name", "Category")), nullptr);
    }
}

} // namespace
