/*
 * Checks the layout that places direction cards side by side in a paged strip, and the two views
 * that draw its decorations. A real collection view takes its cards from CardHeights, which also
 * records the band heights it is told. The tests call show() first, since it makes the strip, then
 * move the offset, force a layout pass and read the layout's attributes. The offset divided by the
 * 300-point page gives the page, and its fraction blends band height and card alpha between two
 * neighbours.
 */
#include "Classes/Directions/OVCollectionViewDirectionsLayout.h"
#include "Classes/Directions/OVCollectionViewDirectionsLayoutDelegate.h"
#include "Classes/Directions/OVDirectionsBackgroundView.h"
#include "Classes/Directions/OVDirectionsSeparatorView.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Lists/CollectionView.h"
#include "Platform/UI/Views/Application.h"
#include "controls/Helpers/OVDTheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Cards of given heights; every band height the layout reports.
class CardHeights : public ui::CollectionViewDelegate,
                    public ui::CollectionViewDataSource,
                    public OVCollectionViewDirectionsLayoutDelegate {
public:
    // The parameter hides the member of the same name, so the move takes from the argument.
    explicit CardHeights(std::vector<double> heights) : heights(std::move(heights)) {}

    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int) override {
        return static_cast<int>(heights.size());
    }
    ui::CollectionViewCellPtr collectionViewCellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                   const ui::IndexPath& indexPath) override {
        return collectionView.dequeueReusableCellWithReuseIdentifier("card", indexPath);
    }
    double collectionViewLayoutHeightForItemAtIndexPath(ui::CollectionView&, OVCollectionViewDirectionsLayout&,
                                                        const ui::IndexPath& indexPath) override {
        // The item count comes from the same vector, so an index below the last reported count is
        // in range as long as the vector has not shrunk since.
        return heights[static_cast<std::size_t>(indexPath.item())];
    }
    void collectionViewLayoutBannerHeightDidChange(ui::CollectionView&, OVCollectionViewDirectionsLayout&,
                                                   double height) override {
        bands.push_back(height);
    }

    std::vector<double> heights;
    std::vector<double> bands;
};

// A strip one page (300) wide whose cards reach 23 over each neighbour.
class CardLayout : public ::testing::Test {
protected:
    void show(std::vector<double> heights) {
        cards = std::make_shared<CardHeights>(std::move(heights));
        // The card metrics are set before the strip exists, so the first layout pass already
        // builds the geometry from them.
        layout->setItemWidth(300);
        layout->setItemInsets({0, 23, 0, 23});
        layout->setMaxItemHeight(300);
        strip = std::make_shared<ui::CollectionView>(graphics::Rect{0, 0, 300, 300}, layout);
        strip->registerClass<ui::CollectionViewCell>("card");
        // The strip gets weak references only; the fixture's `cards` member keeps the delegate and
        // data source alive.
        strip->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(cards));
        strip->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(cards));
        strip->layoutIfNeeded();
    }
    void scrollTo(double x) {
        strip->setContentOffset({x, 0});
        // The layout answers a new offset in a layout pass, so one is forced here before the test
        // reads alphas or heights.
        strip->layoutIfNeeded();
    }
    double alphaOfCell(int item) {
        const auto cell = strip->cellForItemAtIndexPath(ui::IndexPath::forItem(item, 0));
        // A card with no cell on screen counts as fully faded.
        return cell ? cell->alpha() : 0;
    }

    // Declared first so that it is destroyed last, after the strip and the layout that run under
    // it.
    ui::Application::Scope application;
    OVCollectionViewDirectionsLayoutPtr layout = std::make_shared<OVCollectionViewDirectionsLayout>();
    std::shared_ptr<CardHeights> cards;
    ui::CollectionViewPtr strip;
};

TEST_F(CardLayout, CardsOverlapTheirNeighboursWithASeparatorBetween) {
    show({100, 140, 120});
    ASSERT_EQ(layout->attributesArray().size(), 3u);
    // Card 1 starts at its page less the inset, 300 - 23 = 277, and is 300 + 2 * 23 = 346 wide.
    // Its height is its own 140, not the band's.
    EXPECT_EQ(layout->attributesArray()[1]->frame(), (graphics::Rect{277, 0, 346, 140}));
    ASSERT_EQ(layout->separatorAttributes().size(), 2u);
    // The separator fills the overlap of cards 0 and 1: card 0 ends at 323 and card 1 begins at
    // 277, which leaves 46. Its height is the band's, 100 on the first page.
    EXPECT_EQ(layout->separatorAttributes()[0]->frame(), (graphics::Rect{277, 0, 46, 100}));
    EXPECT_EQ(layout->separatorAttributes()[1]->representedElementKind(), "b");
    // The background reaches 1000 beyond both ends of the 900-point content, so 2900 in all, and
    // pulling the strip past an end does not uncover its edge.
    EXPECT_EQ(layout->backgroundAttributes()->frame(), (graphics::Rect{-1000, 0, 2900, 100}));
    EXPECT_EQ(layout->backgroundAttributes()->zIndex(), -1);
    // Three pages of 300; the overhang of the outer cards is not counted, so paging still ends on
    // a card.
    EXPECT_EQ(layout->collectionViewContentSize(), (graphics::Size{900, 300}));
    EXPECT_EQ(layout->layoutAttributesForDecorationViewOfKind("b", {0, 1}), layout->backgroundAttributes());
    EXPECT_EQ(strip->visibleSupplementaryViewsOfKind("a").size(), 0u) << "decorations are no supplementary views";
}

TEST_F(CardLayout, TheBandFollowsTheCardInViewAndTheCardsFade) {
    show({100, 140, 120});
    EXPECT_EQ(cards->bands, (std::vector<double>{100}));
    scrollTo(375); // page 1.25
    // 375 / 300 is page 1.25, a quarter of the way from card 1 to card 2: 105 + 30 = 135.
    EXPECT_DOUBLE_EQ(layout->bannerHeight(), 140 * 0.75 + 120 * 0.25);
    EXPECT_DOUBLE_EQ(layout->attributesArray()[0]->alpha(), 0);
    EXPECT_DOUBLE_EQ(layout->attributesArray()[1]->alpha(), 0.75);
    EXPECT_DOUBLE_EQ(layout->attributesArray()[2]->alpha(), 0.25);
    EXPECT_DOUBLE_EQ(alphaOfCell(1), 0.75) << "the views follow the layout";
    EXPECT_DOUBLE_EQ(alphaOfCell(2), 0.25);
    // A separator takes the blended band height, not the height of either card beside it.
    EXPECT_DOUBLE_EQ(layout->separatorAttributes()[1]->frame().size.height, 135);
    EXPECT_DOUBLE_EQ(cards->bands.back(), 135);
    // Page 2 exactly, where there is no further card to blend with.
    scrollTo(600);
    EXPECT_EQ(layout->bannerHeight(), 120) << "the last card";
    // Page -0.2 is held at the first card, so pulling the strip back does not change the band.
    scrollTo(-60);
    EXPECT_EQ(layout->bannerHeight(), 100) << "at or before the first card";
    // The last height told was 100, from the pull before the first card, and offset 0 gives 100
    // again.
    const std::size_t told = cards->bands.size();
    scrollTo(0);
    EXPECT_EQ(cards->bands.size(), told) << "an unchanged band is not told";
}

TEST_F(CardLayout, OneCardIsTheWholeBand) {
    show({130});
    EXPECT_TRUE(layout->separatorAttributes().empty());
    // Offsets before, on and after the only page: with no neighbour there is nothing to blend.
    for (double x : {-40.0, 0.0, 60.0}) {
        scrollTo(x);
        EXPECT_EQ(layout->bannerHeight(), 130) << x;
    }
}

TEST_F(CardLayout, RightToLeftTheFirstCardIsAtTheRightEnd) {
    // Set before show(), so the geometry is built right to left from the start.
    ui::Application::shared()->setUserInterfaceLayoutDirection(ui::UserInterfaceLayoutDirection::RightToLeft);
    show({100, 140, 120});
    // Mirrored in the 900-point content: 900 - 300 - 23 = 577 for the first card, and the last one
    // starts at -23.
    EXPECT_EQ(layout->attributesArray()[0]->frame(), (graphics::Rect{577, 0, 346, 100}));
    EXPECT_EQ(layout->attributesArray()[2]->frame(), (graphics::Rect{-23, 0, 346, 120}));
    EXPECT_EQ(layout->separatorAttributes()[0]->frame().origin.x, 577);
    scrollTo(600);
    EXPECT_EQ(layout->bannerHeight(), 100) << "page 0 at the largest offset";
    EXPECT_EQ(layout->attributesArray()[0]->alpha(), 1);
    // Pages count from the right end, so this is (600 - 225) / 300.
    scrollTo(225); // page 1.25
    EXPECT_DOUBLE_EQ(layout->bannerHeight(), 135);
}

TEST_F(CardLayout, ANewSizeOrReloadRebuildsTheGeometry) {
    show({100, 140});
    // The data changes without a reload, so the layout must go on with its two cards while the
    // strip merely scrolls.
    cards->heights = {90, 80, 70};
    scrollTo(10);
    EXPECT_EQ(layout->attributesArray().size(), 2u) << "scrolling keeps the geometry";
    strip->reloadData();
    strip->layoutIfNeeded();
    EXPECT_EQ(layout->attributesArray().size(), 3u);
    // The item width and the strip's size change together, as when the screen turns; three cards
    // of 250 then make a content width of 750.
    layout->setItemWidth(250);
    strip->setFrame({0, 0, 250, 300});
    strip->layoutIfNeeded();
    EXPECT_EQ(layout->sizeAtSetup(), (graphics::Size{250, 300}));
    EXPECT_EQ(layout->collectionViewContentSize().width, 750);
}

TEST(DirectionsDecorations, HairlinesUnderTheBandAndBetweenTheCards) {
    ui::Application::Scope application;
    auto band = std::make_shared<OVDirectionsBackgroundView>(graphics::Rect{0, 0, 300, 120});
    band->layoutIfNeeded();
    EXPECT_EQ(band->backgroundColor(), OVDTheme::directionsGray());
    // The hairline's thickness is taken from the view, as it may be less than a point; the test
    // only asks that it lies above 0 and at most at 1.
    const double pixel = band->separator()->frame().size.height;
    EXPECT_GT(pixel, 0);
    EXPECT_LE(pixel, 1);
    // The line lies inside the band, with its lower edge on the band's bottom.
    EXPECT_EQ(band->separator()->frame(), (graphics::Rect{0, 120 - pixel, 300, pixel}));
    EXPECT_EQ(band->separator()->backgroundColor(), graphics::Color::black().withAlpha(0.15));

    auto separator = std::make_shared<OVDirectionsSeparatorView>(graphics::Rect{0, 0, 45, 120});
    separator->layoutIfNeeded();
    // The middle of 45 is 22.5, and the line starts at the whole point after it.
    EXPECT_EQ(separator->separator()->frame(), (graphics::Rect{23, 0, pixel, 120}));
}

} // namespace
