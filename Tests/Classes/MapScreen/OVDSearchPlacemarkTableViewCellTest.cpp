// The plain placemark row: its title, distance line and icon, for
// placemarks and other annotations.

#include "Classes/MapScreen/SearchSheet/OVDSearchPlacemarkTableViewCell.h"
#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Tests/Classes/MapScreen/AmenityFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Configures a single table cell directly, outside any table, and reads back its labels, icon and
// frames. The fixture puts the cell in the window at a fixed 390 by 72 so that layout gives real
// frames. Tests configure the same cell more than once, because what an earlier call left behind,
// such as a visible distance or an icon, is part of what they check. Distances run from an
// optional start location to the annotation's point.
class PlacemarkCell : public mapscreentests::AmenityFixture {
protected:
    void SetUp() override {
        AmenityFixture::SetUp();
        cell = std::make_shared<OVDSearchPlacemarkTableViewCell>();
        cell->setFrame({0, 0, 390, 72});
        window->addSubview(cell);
        settle();
    }
    // Sets nothing but the point, which is all the distance line is tested with here.
    static OVLocationPtr locationAt(graphics::Point point) {
        auto location = std::make_shared<OVLocation>();
        location->setPoint(point);
        return location;
    }

    std::shared_ptr<OVDSearchPlacemarkTableViewCell> cell;
};

TEST_F(PlacemarkCell, ThePlacemarksTitleOrElseItsTypeName) {
    auto placemark = mapscreentests::samplePlacemark("cafe");
    cell->configureWithPlacemark(*placemark, nullptr);
    EXPECT_EQ(cell->titleLabel()->text(), "Café");
    // Removing the title, rather than setting an empty one, is what brings the type name forward.
    placemark->setTitle(std::nullopt);
    placemark->setTypeName("Coffee");
    cell->configureWithPlacemark(*placemark, nullptr);
    EXPECT_EQ(cell->titleLabel()->text(), "Coffee");
}

TEST_F(PlacemarkCell, TheDistanceLineShowsOnlyWithAStartLocation) {
    auto placemark = mapscreentests::samplePlacemark("cafe");
    placemark->setPoint({30, 40});
    cell->configureWithPlacemark(*placemark, nullptr);
    EXPECT_TRUE(cell->distanceLabel()->isHidden());
    cell->configureWithPlacemark(*placemark, locationAt({0, 0}));
    EXPECT_FALSE(cell->distanceLabel()->isHidden());
    // The points lie 30 and 40 apart on the two axes, so the straight distance is 50, written with
    // two decimals.
    EXPECT_EQ(cell->distanceLabel()->text(), "50.00m");
    // The distance is 40 - 39.995 = 0.005, which rounds up to 0.01 instead of showing as zero.
    cell->configureWithPlacemark(*placemark, locationAt({30, 39.995}));
    EXPECT_EQ(cell->distanceLabel()->text(), "0.01m");
    cell->configureWithPlacemark(*placemark, nullptr);
    EXPECT_TRUE(cell->distanceLabel()->isHidden()) << "a reused cell hides it again";
}

TEST_F(PlacemarkCell, APlacemarksBadgeAtHalfTheRowHeightBesideTheTexts) {
    cell->configureWithPlacemark(*mapscreentests::samplePlacemark("elevator"), locationAt({0, 0}));
    settle();
    const auto icon = cell->placemarkImageView();
    // The row's content stands above its separator line.
    const double row = cell->contentView()->bounds().height();
    // The icon is a square with 18 left free above and below: a content height of 72 would give a
    // side of 36.
    const double side = row - 2 * 18;
    ASSERT_TRUE(icon->image());
    EXPECT_NEAR(icon->image()->size().width, row / 2, 0.5) << "the badge comes in whole points";
    EXPECT_EQ(icon->frame(), (graphics::Rect{0, 18, side, side}));
    EXPECT_DOUBLE_EQ(cell->labelStackView()->frame().minX(), side + 12);
    EXPECT_LT(cell->titleLabel()->frame().maxY(), cell->distanceLabel()->frame().minY());
}

TEST_F(PlacemarkCell, AnotherAnnotationGivesItsTitleAndKeepsTheIcon) {
    // A placemark passed as a plain annotation still gets its badge, which gives the second half
    // of the test an icon to keep.
    cell->configureWithAnnotation(*mapscreentests::samplePlacemark("elevator"), nullptr);
    const auto badge = cell->placemarkImageView()->image();
    EXPECT_EQ(cell->titleLabel()->text(), "Lift");
    ASSERT_TRUE(badge);

    auto annotation = std::make_shared<OVPointAnnotation>(graphics::Point{3, 4});
    annotation->setTitle("Wheelchair 1");
    cell->configureWithAnnotation(*annotation, locationAt({0, 0}));
    EXPECT_EQ(cell->titleLabel()->text(), "Wheelchair 1");
    EXPECT_EQ(cell->distanceLabel()->text(), "5.00m");
    // Compares the image itself, not its looks: the second call must leave the icon untouched. The
    // point (3, 4) seen from the origin gives the 5.00m above.
    EXPECT_EQ(cell->placemarkImageView()->image(), badge);
}

} // namespace
