/*
 * Checks how a search hit is sorted into kinds and turned into the things the map screen works
 * with. A hit goes through searchResultKind to a kind index, and from it come the placemark and
 * the annotation it stands for; searchResultOfAnnotation leads back from an annotation to its hit.
 * A mixed page is then filtered down to its displayable hits, and hits are compared and described
 * through the objects behind them. A host-defined hit runs through all of it beside the kit's own
 * classes.
 */
#include "Classes/MapScreen/Search/OVSearchResultKind.h"

#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Classes/Live/OVFriend.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// A host search's own hit, which is also a marker of the host's.
struct HostHit : foundation::Object, OVDSearchResultDisplayable, OVAnnotation {
    // A host's hit may have neither a key, an icon nor a map, so the code under test has to cope
    // with null and nullopt from all three.
    OVEditorKeyPtr key() const override { return nullptr; }
    std::string searchTitleText() const override { return "Host"; }
    graphics::ImagePtr searchIcon() const override { return nullptr; }
    graphics::Color searchIconFillColor() const override { return graphics::Color::white(); }
    graphics::Color searchIconTintColor() const override { return graphics::Color::white(); }
    std::optional<std::string> mapKeyIdentifier() const override { return std::nullopt; }
    graphics::Point point() const override { return {}; }
};

// Each hit is classified by its class; what it stands for follows from the
// kind: a nearby hit is its placemark and no annotation itself.
TEST(OVSearchResultKindTest, ClassifiesHitsAndWhatTheyStandFor) {
    const auto placemark = std::make_shared<OVPlacemark>();
    const auto nearby = std::make_shared<OVPlacemarkResult>();
    nearby->setPlacemark(placemark);
    const auto tag = std::make_shared<OVTag>();
    const auto host = std::make_shared<HostHit>();
    const struct {
        std::string name;
        OVDSearchResultDisplayablePtr hit;
        std::size_t kind;
        OVPlacemarkPtr placemark;
        OVAnnotationPtr annotation;
    } cases[] = {
        {"placemark", placemark, 0, placemark, placemark},
        {"nearby hit", nearby, 1, placemark, nullptr},
        {"tag", tag, 2, nullptr, tag},
        {"host hit", host, 3, nullptr, host},
        {"none", nullptr, 3, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(searchResultKind(c.hit).index(), c.kind) << c.name;
        EXPECT_EQ(placemarkOfSearchResult(c.hit), c.placemark) << c.name;
        EXPECT_EQ(annotationOfSearchResult(c.hit), c.annotation) << c.name;
        // The way back is checked only for hits that are annotations themselves. The nearby hit is
        // left out because its placemark would lead back to the placemark, not to the nearby hit.
        if (c.annotation) {
            EXPECT_EQ(searchResultOfAnnotation(c.annotation), c.hit) << c.name;
        }
    }
    EXPECT_EQ(searchResultOfAnnotation(std::make_shared<OVFriend>()), nullptr);
    EXPECT_EQ(searchResultOfAnnotation(std::make_shared<OVPointAnnotation>()), nullptr);
}

// A page's hits keep their order; maps and objects that are no hits drop out.
TEST(OVSearchResultKindTest, KeepsTheDisplayableHitsOfAPage) {
    const auto placemark = std::make_shared<OVPlacemark>();
    const auto tag = std::make_shared<OVTag>();
    const auto host = std::make_shared<HostHit>();
    // Six entries, three kept: the map, the null and the point annotation go, and the tag, the
    // placemark and the host's hit stay in their order.
    const std::vector<foundation::ObjectPtr> page{
        std::make_shared<OVMap>(), tag, nullptr, placemark, std::make_shared<OVPointAnnotation>(), host};
    const std::vector<OVDSearchResultDisplayablePtr> expected{tag, placemark, host};
    EXPECT_EQ(displayableSearchHits(page), expected);
}

// Equality and description of hits come from their objects.
TEST(OVSearchResultKindTest, ComparesHitsThroughTheirObjects) {
    const auto tag = std::make_shared<OVTag>();
    tag->setMac("AA:BB");
    const auto sameTag = std::make_shared<OVTag>();
    sameTag->setMac("AA:BB");
    EXPECT_TRUE(tag->isSameResult(*sameTag));
    EXPECT_FALSE(tag->isSameResult(*std::make_shared<OVPlacemark>()));
    EXPECT_EQ(tag->resultDescription(), tag->description());
    HostHit host;
    // HostHit defines no equality of its own, so two of them without any distinguishing data still
    // differ: only the same object is the same result.
    EXPECT_TRUE(host.isSameResult(host));
    EXPECT_FALSE(host.isSameResult(HostHit()));
}

} // namespace
