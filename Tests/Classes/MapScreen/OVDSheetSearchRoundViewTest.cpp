// The round icon of search rows and amenity shortcuts: its size, drawing,
// colours and icon, and the press highlight.

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRoundView.h"
#include "Tests/Classes/MapScreen/AmenityFixture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using graphics::Color;

class RoundView : public mapscreentests::AmenityFixture {
protected:
    // The view's constraint on its own width or height.
    static ui::LayoutConstraintPtr sizeConstraint(const ui::View& view, ui::LayoutAttribute attribute) {
        // A constraint with a second item ties the view to something else, so only one without it
        // fixes the view's own size through its constant. The first match wins, and null tells the
        // caller that the size is not fixed.
        for (const auto& constraint : view.constraints())
            if (constraint->firstAttribute() == attribute && !constraint->secondItem()) return constraint;
        return nullptr;
    }
    // The view starts without a colour or an icon, so the fill, tint and icon that tests read from
    // it come from configureWithResult() or from the view's defaults.
    std::shared_ptr<OVDSheetSearchRoundView> liftIcon() {
        const auto view = OVDSheetSearchRoundView::create(15, std::nullopt, nullptr);
        view->configureWithResult(*mapscreentests::samplePlacemark("elevator"));
        return view;
    }
};

TEST_F(RoundView, ARadiusOf15MakesA30PointCircle) {
    const auto view = OVDSheetSearchRoundView::create(15, Color::rgba(1, 0, 0), nullptr);
    EXPECT_EQ(view->frame(), (graphics::Rect{0, 0, 30, 30}));
    EXPECT_EQ(view->intrinsicContentSize(), (graphics::Size{30, 30}));
    const auto width = sizeConstraint(*view, ui::LayoutAttribute::Width);
    const auto height = sizeConstraint(*view, ui::LayoutAttribute::Height);
    // Stops here when either is missing, since the lines below dereference both.
    ASSERT_TRUE(width && height);
    EXPECT_EQ(width->constant(), 30);
    EXPECT_EQ(width->priority(), ui::LayoutPriorityRequired);
    EXPECT_EQ(height->constant(), 30);
    EXPECT_EQ(height->priority(), ui::LayoutPriorityDefaultLow);

    // A 30-point circle centred in 40 points leaves 5 points, or 10 pixels at 2x, on each side.
    window->setFrame({0, 0, 40, 40});
    showCentred(view);
    const auto image = picture();
    const graphics::Image::Pixel red{255, 0, 0, 255}, white{255, 255, 255, 255};
    // At 2x the circle spans pixels 10 to 69 of the 80-pixel window.
    EXPECT_EQ(image->pixelAt(40, 40), red);
    // Pixels 11 and 68 lie one in from the rim at 10 and 69, so blending along the edge does not
    // disturb an exact colour match.
    EXPECT_EQ(image->pixelAt(11, 40), red);
    EXPECT_EQ(image->pixelAt(68, 40), red);
    EXPECT_EQ(image->pixelAt(40, 11), red);
    EXPECT_EQ(image->pixelAt(8, 40), white) << "outside the circle";
    // Pixel (13, 13) is inside the view's square frame, but 27 pixels from the centre both ways.
    // That is about 38 along the diagonal, beyond the radius of 30.
    EXPECT_EQ(image->pixelAt(13, 13), white) << "the corners show what lies behind";
}

TEST_F(RoundView, NoColourKeepsTheCurrentOneAndNoIconClearsIt) {
    const auto icon = std::make_shared<graphics::Image>(10, 10, std::vector<std::uint32_t>(100, 0xFF000000u));
    const auto view = OVDSheetSearchRoundView::create(15, Color::rgba(0, 0, 1), icon);
    ASSERT_TRUE(view->icon());
    EXPECT_EQ(view->icon()->renderingMode(), graphics::ImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(view->imageView()->tintColor(), Color::white()) << "white until tinted";

    // An absent colour means no change, so the blue from create() and the default white must both
    // survive these two calls.
    view->setFillColor(std::nullopt);
    view->setTintColor(std::nullopt);
    EXPECT_EQ(view->fillColor(), Color::rgba(0, 0, 1));
    EXPECT_EQ(view->imageView()->tintColor(), Color::white());
    view->setFillColor(Color::rgba(0, 1, 0));
    view->setTintColor(Color::black());
    EXPECT_EQ(view->fillColor(), Color::rgba(0, 1, 0));
    EXPECT_EQ(view->imageView()->tintColor(), Color::black());

    // Unlike a colour, a null icon is a real value and removes the picture. Setting the same image
    // again must bring template mode back, or the tint would no longer colour it.
    view->setIcon(nullptr);
    EXPECT_EQ(view->icon(), nullptr);
    view->setIcon(icon);
    EXPECT_EQ(view->icon()->renderingMode(), graphics::ImageRenderingMode::AlwaysTemplate);
}

TEST_F(RoundView, AResultGivesItsIconTintAndFill) {
    const auto lift = mapscreentests::samplePlacemark("elevator");
    const auto view = liftIcon();
    EXPECT_EQ(view->fillColor(), lift->searchIconFillColor());
    EXPECT_EQ(view->imageView()->tintColor(), Color::white());
    ASSERT_TRUE(view->icon());
    EXPECT_EQ(view->icon()->size(), lift->searchIcon()->size());
    EXPECT_EQ(view->icon()->renderingMode(), graphics::ImageRenderingMode::AlwaysTemplate);
}

TEST_F(RoundView, OnlyACustomHighlightShowsTheGreyDisc) {
    const auto view = liftIcon();
    showCentred(view);
    // With custom behaviour off the request is dropped altogether: neither the state nor the
    // overlay changes.
    view->setHighlighted(true);
    EXPECT_FALSE(view->isHighlighted()) << "custom highlight behaviour is off";
    EXPECT_EQ(view->overlay()->superview(), nullptr);

    view->setCustomHighlightBehavior(true);
    view->setHighlighted(true);
    settle();
    EXPECT_TRUE(view->isHighlighted());
    EXPECT_EQ(view->overlay()->superview(), view);
    EXPECT_EQ(view->overlay()->frame(), view->bounds());
    EXPECT_DOUBLE_EQ(view->overlay()->alpha(), 0.5);
    // The overlay is one of the two subviews, so a second disc would make three.
    view->setHighlighted(true);
    EXPECT_EQ(view->subviews().size(), 2u) << "highlighting twice adds one disc";

    view->setHighlighted(false);
    EXPECT_FALSE(view->isHighlighted());
    EXPECT_EQ(view->overlay()->superview(), nullptr);
}

TEST_F(RoundView, Snapshots) {
    window->setFrame({0, 0, 44, 44});
    const auto view = liftIcon();
    showCentred(view);
    EXPECT_SNAPSHOT(*picture(), "round-view", 8);

    // The same view is used for both pictures, so the highlight is what sets them apart.
    view->setCustomHighlightBehavior(true);
    view->setHighlighted(true);
    EXPECT_SNAPSHOT(*picture(), "round-view-highlighted", 8);
}

} // namespace
