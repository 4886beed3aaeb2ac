/*
 * Tests a loading indicator in which three squares move around a grid of four cells, one square at
 * a time, always into the empty cell. Each step puts the square's model position at its target at
 * once and animates what is shown; when the step ends, the next begins unless the indicator was
 * stopped. The tests drive time by hand through advance() and translate layer positions into cell
 * numbers to compare them with a table of layouts. Colours, sizes and layout are checked on
 * indicators that stand still.
 */
#include "controls/Views/OVDLoadingIndicator.h"

#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using graphics::Color;
using Cells = std::array<int, 3>;

const Color kBlue = Color::rgba(0.18, 0.48, 0.74, 1);
// The length of one step in seconds. Advancing by exactly this much ends the running step and
// begins the next.
constexpr double kStep = 0.15;

class LoadingIndicator : public uitests::AnimationTestFixture {
protected:
    // The cell of each square, from the layers' model positions; -1 for none.
    Cells cells() const {
        return cellsOf([](const ui::ShapeLayer& square) { return square.position(); });
    }
    // The same from what the squares show now.
    Cells shownCells() const {
        return cellsOf([](const ui::ShapeLayer& square) { return square.presentationLayer()->position(); });
    }

    template <class Position>
    Cells cellsOf(Position position) const {
        // Looks up each square's position among the four cells, allowing for rounding. A square
        // caught between two cells matches none and gives -1, which is how a test sees that it is
        // moving.
        Cells result{};
        const auto& positions = indicator->positions();
        for (std::size_t i = 0; i < result.size(); ++i) {
            const graphics::Point at = position(*indicator->squares()[i]);
            auto found = std::find_if(positions.begin(), positions.end(), [&](graphics::Point cell) {
                return std::abs(cell.x - at.x) < 1e-6 && std::abs(cell.y - at.y) < 1e-6;
            });
            result[i] = found == positions.end() ? -1 : int(found - positions.begin());
        }
        return result;
    }

    // Built anew for each test, after the base fixture has been constructed. Size 1 has a side of
    // 26.
    std::shared_ptr<OVDLoadingIndicator> indicator = OVDLoadingIndicator::create(1, kBlue);
};

// Step k moves square k mod 3 into cell k mod 4: the layout after each of
// the first twelve steps, the last one the layout the indicator starts with.
const Cells kAfterStep[] = {
    {0, 2, 3}, {0, 1, 3}, {0, 1, 2}, {3, 1, 2}, {3, 0, 2}, {3, 0, 1},
    {2, 0, 1}, {2, 3, 1}, {2, 3, 0}, {1, 3, 0}, {1, 2, 0}, {1, 2, 3},
};

TEST_F(LoadingIndicator, BuiltAsADiamondOfThreeSquares) {
    auto small = OVDLoadingIndicator::create(0, kBlue);
    // The side follows from the cells: the second column starts at 8 and a square is 7 wide, which
    // makes 15. For size 1 it is 14 + 12 = 26.
    EXPECT_EQ(small->bounds(), (graphics::Rect{0, 0, 15, 15}));
    EXPECT_EQ(small->positions(), (std::vector<graphics::Point>{{8, 0}, {0, 0}, {0, 8}, {8, 8}}));
    EXPECT_EQ(small->squares()[0]->path()->boundingBox(), (graphics::Rect{0, 0, 7, 7}));
    EXPECT_EQ(small->accessibilityIdentifier(), "LoadingIndicator");
    ASSERT_EQ(small->subviews().size(), 1u);
    // The turn by 45 degrees sits on the single subview, so the indicator's bounds and the cell
    // positions stay those of an upright grid.
    EXPECT_NEAR(std::get<double>(*small->subviews()[0]->layer()->valueForKeyPath("transform.rotation.z")),
                std::numbers::pi / 4, 1e-12);

    EXPECT_EQ(indicator->positions(), (std::vector<graphics::Point>{{14, 0}, {0, 0}, {0, 14}, {14, 14}}));
    // Squares 0, 1 and 2 start in cells 1, 2 and 3. Cell 0 is free, and the first step fills it.
    EXPECT_EQ(cells(), (Cells{1, 2, 3}));
    EXPECT_FALSE(indicator->isAnimating());
}

TEST_F(LoadingIndicator, SquaresChaseOneAnotherAroundTheGrid) {
    indicator->startAnimating();
    for (int step = 0; step < 12; ++step) {
        // The model is already at the end of the step before time moves. Step 3, for example,
        // moves square 0 (3 mod 3) into cell 3 (3 mod 4), turning {0, 1, 2} into {3, 1, 2}.
        EXPECT_EQ(cells(), kAfterStep[step]) << "step " << step;
        // Step 11 has begun by now, so stopping here lets it finish but starts no thirteenth.
        // Twelve is the first count divisible by both 3 and 4, hence the return to the first
        // layout.
        if (step == 11) indicator->stopAnimating();
        advance(kStep);
        // The next step has begun by now and its model position is ahead, but what is shown is
        // still where the last step ended.
        EXPECT_EQ(shownCells(), kAfterStep[step]) << "each square held at its end after step " << step;
    }
    EXPECT_EQ(cells(), (Cells{1, 2, 3})) << "twelve steps bring the first layout back";
    EXPECT_EQ(engine->runningAnimationCount(), 0u);
}

TEST_F(LoadingIndicator, StopLetsTheStepInFlightFinishAndStartContinues) {
    indicator->stopAnimating();
    EXPECT_TRUE(indicator->squares()[0]->animationKeys().empty()) << "stopping a stopped indicator does nothing";

    indicator->startAnimating();
    // The second start must not begin another chain, or more than one step would show up below.
    indicator->startAnimating();
    advance(kStep / 3);
    indicator->stopAnimating();
    EXPECT_FALSE(indicator->isAnimating());
    EXPECT_EQ(shownCells()[0], -1) << "square 0 is on its way";
    // One second would be time for more than six steps, so a chain that had not stopped would be
    // far past the first layout.
    advance(1);
    EXPECT_EQ(shownCells(), kAfterStep[0]) << "one step only, started once";
    // The finished animation stays attached to its layer under this key, so having keys does not
    // mean that the square is still moving.
    EXPECT_EQ(indicator->squares()[0]->animationKeys(), std::vector<std::string>{"shuffle"});

    indicator->startAnimating();
    EXPECT_EQ(cells(), kAfterStep[1]) << "the counters go on";
    advance(kStep);
    EXPECT_EQ(cells(), kAfterStep[2]);
}

TEST_F(LoadingIndicator, ARestartDuringAStepKeepsOneChain) {
    indicator->startAnimating();
    advance(kStep / 3);
    indicator->stopAnimating();
    indicator->startAnimating();
    EXPECT_EQ(cells(), kAfterStep[0]) << "the step in flight goes on";
    for (int step = 1; step <= 4; ++step) {
        // Time now stands a third of a step into step 0, so each advance lands a third into the
        // next one. A second chain would put the layout ahead of the table.
        advance(kStep);
        EXPECT_EQ(cells(), kAfterStep[step]) << "one step at a time, step " << step;
    }
}

TEST_F(LoadingIndicator, LeavingTheWindowStops) {
    auto window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 100, 100});
    window->addSubview(indicator);
    indicator->startAnimating();
    advance(kStep / 2);
    indicator->removeFromSuperview();
    EXPECT_FALSE(indicator->isAnimating());
    advance(1);
    // Removal acts like a stop in mid-step: the step that had begun counts, and no other follows.
    EXPECT_EQ(cells(), kAfterStep[0]);

    window->addSubview(indicator);
    EXPECT_FALSE(indicator->isAnimating()) << "the owner starts it again";
}

TEST_F(LoadingIndicator, ColoursAndGradations) {
    struct Case {
        Color color;
        // An empty optional means that the setter is not called at all, which differs from setting
        // the default.
        std::optional<Color> setLater;
        std::optional<bool> gradations;
        std::array<Color, 3> fills;
    };
    const Color white = Color::white(), red = Color::red();
    // The colour at creation decides: exact white gets no gradations, while any other colour here,
    // even white at 0.99, fades by square with alpha 1, 0.7 and 0.4. An explicit setting overrides
    // that choice.
    const Case cases[] = {
        {white, {}, {}, {white, white, white}},
        {red, {}, {}, {red, red.withAlpha(0.7), red.withAlpha(0.4)}},
        {Color::white(0.99), {}, {}, {Color::white(0.99), Color::white(0.99, 0.7), Color::white(0.99, 0.4)}},
        // A later colour keeps the gradations decided at creation.
        {white, red, {}, {red, red, red}},
        {red, white, {}, {white, white.withAlpha(0.7), white.withAlpha(0.4)}},
        {red, {}, false, {red, red, red}},
        {white, {}, true, {white, white.withAlpha(0.7), white.withAlpha(0.4)}},
    };
    for (const auto& c : cases) {
        auto subject = OVDLoadingIndicator::create(0, c.color);
        if (c.setLater) subject->setColor(c.setLater);
        if (c.gradations) subject->setApplyGradations(*c.gradations);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(subject->squares()[i]->fillColor(), c.fills[i]) << c.color.description() << " square " << i;
    }
}

TEST_F(LoadingIndicator, RecoloursOnlyForAChange) {
    const auto& square = indicator->squares()[0];
    // Green is painted on behind the indicator's back as a probe. It survives as long as the
    // setters leave the squares alone, and vanishes with the first real recolouring.
    square->setFillColor(Color::green());
    indicator->setColor(kBlue);
    EXPECT_EQ(square->fillColor(), Color::green()) << "the same colour again";
    indicator->setApplyGradations(true);
    EXPECT_EQ(square->fillColor(), Color::green()) << "the same gradations again";
    indicator->setColor(Color::red());
    EXPECT_EQ(square->fillColor(), Color::red());
}

TEST_F(LoadingIndicator, IntrinsicSizeFollowsTheSize) {
    // Only 0 selects the small form; the other values tried, even a negative one, give the large.
    const std::pair<long, double> cases[] = {{0, 15}, {1, 26}, {2, 26}, {-1, 26}};
    for (const auto& [size, side] : cases) {
        EXPECT_EQ(OVDLoadingIndicator::create(size, kBlue)->intrinsicContentSize(), (graphics::Size{side, side}))
            << size;
    }
    // Changing the size after creation alters only the intrinsic size here. Bounds and square
    // paths stay as built, and without constraints nothing resizes the view.
    indicator->setSize(0);
    EXPECT_EQ(indicator->intrinsicContentSize(), (graphics::Size{15, 15}));
    EXPECT_EQ(indicator->bounds(), (graphics::Rect{0, 0, 26, 26})) << "the squares keep their geometry";
    EXPECT_EQ(indicator->squares()[0]->path()->boundingBox(), (graphics::Rect{0, 0, 12, 12}));
}

TEST_F(LoadingIndicator, ASizeChangeReachesConstraintLayout) {
    auto window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 100, 100});
    window->addSubview(indicator);
    // Only left and top are constrained, so width and height must come from the intrinsic size.
    // Constraints made from the autoresizing mask would fix them instead.
    indicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::LayoutConstraint::activateConstraints({
        indicator->leftAnchor()->constraintEqualToAnchor(window->leftAnchor()),
        indicator->topAnchor()->constraintEqualToAnchor(window->topAnchor()),
    });
    window->layoutIfNeeded();
    EXPECT_EQ(indicator->bounds().size, (graphics::Size{26, 26}));

    // No layout is requested by hand, so the setter itself has to announce the new intrinsic size
    // for the next pass to pick it up.
    indicator->setSize(0);
    window->layoutIfNeeded();
    EXPECT_EQ(indicator->bounds().size, (graphics::Size{15, 15}));
}

TEST_F(LoadingIndicator, AsDrawn) {
    auto host = std::make_shared<ui::View>(graphics::Rect{0, 0, 70, 40});
    host->setBackgroundColor(Color::white());
    auto small = OVDLoadingIndicator::create(0, kBlue);
    small->setCenter({20, 20});
    // The turned grids fit side by side: a side of 26 has a diagonal of about 36.8, spanning
    // roughly 31.6 to 68.4 of the 70 across, while the small one ends near 30.6. Neither has been
    // started, so the starting layout is drawn.
    indicator->setCenter({50, 20});
    host->addSubview(small);
    host->addSubview(indicator);
    auto image = ui::Renderer(2).renderView(*host);
    ASSERT_NE(image, nullptr);
    EXPECT_SNAPSHOT(*image, "loading_indicators", 8);
}

} // namespace
