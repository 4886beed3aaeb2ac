/*
 * Checks the plain point annotation: its defaults, its settable fields, identity by object rather
 * than by content, and the reporting of point changes. The first test reads through the
 * OVAnnotation base, so inherited defaults are covered along with the class's own. A change is
 * reported with the old and the new point, for as long as the handle from observePoint lives.
 */
#include "Classes/Core/Model/OVPointAnnotation.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(PointAnnotation, ShownAtEveryZoomLevelUntilToldOtherwise) {
    OVPointAnnotation plain;
    OVPointAnnotation placed({12.5, -3});
    const OVAnnotation* annotations[] = {&plain, &placed};
    for (const OVAnnotation* annotation : annotations) {
        EXPECT_EQ(annotation->minimumZoomLevel(), 0);
        EXPECT_EQ(annotation->maximumZoomLevel(), std::numeric_limits<double>::max());
        // Comparing with a bare std::nullopt would test the outer optional only, so the expected
        // value is built in place: outer present, inner empty.
        EXPECT_EQ(annotation->title(), std::optional<std::optional<std::string>>(std::in_place, std::nullopt))
            << "the title is implemented and none";
        EXPECT_EQ(annotation->subtitle(), std::nullopt);
        // What the class leaves to the annotation layer's defaults.
        EXPECT_EQ(annotation->compareDisplayPriority(plain), std::nullopt);
        EXPECT_EQ(annotation->zPosition(), 0);
        EXPECT_FALSE(annotation->collides());
        EXPECT_EQ(annotation->preferredOpacity(), 1);
        EXPECT_EQ(annotation->isInflated(), std::nullopt);
        EXPECT_EQ(annotation->searchItem(), nullptr);
    }
    EXPECT_EQ(plain.point(), (graphics::Point{0, 0}));
    EXPECT_EQ(placed.point(), (graphics::Point{12.5, -3}));
    // The false result says the request is not taken up, which fits isInflated() being none above.
    EXPECT_FALSE(plain.setIsInflated(true));
}

TEST(PointAnnotation, FieldsAndIdentity) {
    auto a = std::make_shared<OVPointAnnotation>(graphics::Point{1, 2});
    auto b = std::make_shared<OVPointAnnotation>(graphics::Point{1, 2});
    for (const auto& annotation : {a, b}) {
        annotation->setTitle("Café");
        annotation->setSubtitle("Level 2");
        annotation->setMinimumZoomLevel(17);
        annotation->setMaximumZoomLevel(22);
    }
    EXPECT_EQ(a->title(), std::optional<std::optional<std::string>>("Café"));
    EXPECT_EQ(a->subtitle(), "Level 2");
    EXPECT_EQ(a->minimumZoomLevel(), 17);
    EXPECT_EQ(a->maximumZoomLevel(), 22);
    EXPECT_FALSE(a->isEqual(*b)) << "equal fields, still two annotations";
    EXPECT_TRUE(a->isEqual(*a));
}

TEST(PointAnnotation, PointChangesAreObserved) {
    OVPointAnnotation annotation({1, 1});
    // Declared outside the inner block because the callback holds it by reference and it is read
    // after the observation has ended.
    std::vector<std::pair<graphics::Point, graphics::Point>> changes;
    {
        auto observation = annotation.observePoint(
            [&](const graphics::Point& from, const graphics::Point& to) { changes.emplace_back(from, to); });
        annotation.setPoint({4, 5});
    }
    annotation.setPoint({6, 7});
    ASSERT_EQ(changes.size(), 1u) << "no notification after the observation ended";
    EXPECT_EQ(changes[0].first, (graphics::Point{1, 1}));
    EXPECT_EQ(changes[0].second, (graphics::Point{4, 5}));
}

} // namespace
