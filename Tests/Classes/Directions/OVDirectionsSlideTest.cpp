/*
 * Checks the card that shows one route step: its arrow image, its distance and instruction texts,
 * and its measured height and layout. A helper gives the card a step and insets, measures it for a
 * width, applies that height and lays it out, so that the tests can read final frames. The arrow
 * test needs no layout and builds its cards directly. The remaining tests cover mirroring for
 * right-to-left, updates of the step percentage and a rendered snapshot.
 */
#include "Classes/Directions/OVDirectionsSlide.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/ScopedValue.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Helpers/OVDTheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

// Passed as the available height, so that only the width limits the measurement.
constexpr double kUnbounded = std::numeric_limits<double>::max();

// Either text may be absent. The default of 12.6 metres is shown as "13 meters", so it also
// exercises rounding.
OVRouteStepPtr stepWith(std::optional<std::string> instructions, std::optional<std::string> icon,
                        double metres = 12.6) {
    auto step = std::make_shared<OVRouteStep>();
    step->setInstructions(std::move(instructions));
    step->setIcon(std::move(icon));
    step->setDistance(metres);
    return step;
}

// Cards in metres, from the kit's own resources, left to right unless a test
// turns the application around.
class StepCard : public ::testing::Test {
protected:
    StepCard() { testsupport::useKitResources(); }

    // A card of `width` as the strip measures and places it.
    OVDirectionsSlidePtr cardFor(const OVRouteStepPtr& step, double width = 375, graphics::EdgeInsets insets = {}) {
        // The height of 120 is only a starting value; the measured one replaces it below.
        auto card = std::make_shared<OVDirectionsSlide>(graphics::Rect{0, 0, width, 120});
        card->setStep(step);
        // Insets have to be set before measuring: they narrow the text, which can wrap onto more
        // lines and make the card taller.
        card->setItemInsets(insets);
        // Kept in the fixture for the tests to compare with. The next cardFor() overwrites it, so
        // checks on one card come before the next is built.
        height = card->customSizeThatFits({width, kUnbounded}).height;
        card->setFrame({0, 0, width, height});
        card->layoutIfNeeded();
        return card;
    }

    // Fixes the unit to metres, so the expected texts do not depend on the machine's locale.
    testsupport::ScopedValue<std::optional<bool>> metric{foundation::Locale::setUsesMetricSystem, true, std::nullopt};
    ui::Application::Scope application;
    double height = 0;
};

TEST_F(StepCard, TheArrowComesFromTheIconNameElseFromTheInstruction) {
    struct Case {
        std::optional<std::string> instructions;
        std::optional<std::string> icon;
        const char* arrow;
    };
    // An absent or empty icon name leaves the choice to the instruction. The unknown name with
    // lower-case "turn right" ends at the straight arrow, as does a step with neither text.
    const Case cases[] = {
        {"Turn Right", "DirectionArrowLeft", "DirectionArrowLeft"}, // a known icon wins
        {"turn right", "ArrowOfAnotherKit", "DirectionArrowStraight"},
        {"Slight Right", std::nullopt, "DirectionArrowRightSoft"},
        {"Turn Right", "", "DirectionArrowRight"},
        {"Sharp Right", std::nullopt, "DirectionArrowRightHard"},
        {"Sharp Left", std::nullopt, "DirectionArrowLeftHard"},
        {"Turn Left", std::nullopt, "DirectionArrowLeft"},
        {"Slight Left", std::nullopt, "DirectionArrowLeftSoft"},
        {"Arrive at Your Destination", std::nullopt, "DirectionsArrived"},
        {std::nullopt, "DirectionsArrived", "DirectionsArrived"},
        {std::nullopt, std::nullopt, "DirectionArrowStraight"},
    };
    for (const Case& c : cases) {
        const auto card = std::make_shared<OVDirectionsSlide>();
        card->setStep(stepWith(c.instructions, c.icon));
        const auto expected = OVResources::imageNamed(c.arrow);
        // Without this check, a missing image would make both sides null and the comparison below
        // would pass.
        ASSERT_NE(expected, nullptr) << c.arrow;
        EXPECT_EQ(card->stepImage(), expected) << c.instructions.value_or("(none)") << " / " << c.icon.value_or("");
        EXPECT_EQ(card->stepIcon()->image(), expected);
        EXPECT_EQ(card->stepIcon()->bounds().size, expected->size()) << "sized to its image";
    }
}

TEST_F(StepCard, TheHeightIsAHundredPointsPlusTheInstruction) {
    const auto card = cardFor(stepWith("Turn Right", "DirectionArrowRight"));
    const auto instruction = card->instructionsLabel()->frame();
    EXPECT_GT(instruction.size.height, 16) << "one line of 16-point text";
    EXPECT_EQ(instruction.size.height, std::ceil(instruction.size.height));
    // The layout test below shows where the 100 comes from: the instruction starts at 65, after 20
    // above the distance, its height of 35 and a gap of 10, which leaves 35 under the text.
    EXPECT_EQ(height, 100 + instruction.size.height);
    EXPECT_EQ(card->customSizeThatFits({375, 10}).height, height) << "whatever the height given";

    const auto longer = cardFor(stepWith("Walk through the double doors, past the reception desk and on to the "
                                         "lifts at the end of the hall",
                                         "DirectionArrowStraight"));
    // One line's height is already rounded up, so two lines may come to one point less than
    // double. For example, 19.1 gives 20, while 38.2 gives 39, which is 2 * 20 - 1.
    EXPECT_GE(longer->instructionsLabel()->frame().size.height, 2 * instruction.size.height - 1) << "wraps";
    EXPECT_EQ(height, 100 + longer->instructionsLabel()->frame().size.height);
}

TEST_F(StepCard, ThePartsStandInTheInsetSafeBoundsMirroredRightToLeft) {
    // With 23 on each side, a width of 421 leaves 375 for the content.
    const graphics::EdgeInsets insets{0, 23, 0, 23};
    for (const auto direction :
         {ui::UserInterfaceLayoutDirection::LeftToRight, ui::UserInterfaceLayoutDirection::RightToLeft}) {
        // Must come before cardFor(), which lays the card out in the direction then in force.
        ui::Application::shared()->setUserInterfaceLayoutDirection(direction);
        const auto card = cardFor(stepWith("Turn Left", std::nullopt), 421, insets);
        const auto icon = card->stepIcon()->frame();
        const auto distance = card->distanceLabel()->frame();
        const auto instruction = card->instructionsLabel()->frame();
        const double iconX = 23 + 12 + 11;
        const double textX = 23 + 12 + icon.size.width + 30;
        // This is 321 less the icon's width. Added to textX, which is 65 plus that width, it puts
        // the right edge of the text at 386, or 12 inside the right inset.
        const double textWidth = 421 - 46 - 24 - (icon.size.width + 30);
        // The arrow's centre sits 20 points above the middle of the card.
        EXPECT_EQ(icon.origin.y, height / 2 - icon.size.height / 2 - 20);
        EXPECT_EQ(distance.origin.y, 20);
        EXPECT_EQ(distance.size, (graphics::Size{textWidth, 35}));
        EXPECT_EQ(instruction.origin.y, 65);
        EXPECT_EQ(instruction.size.width, textWidth);
        if (direction == ui::UserInterfaceLayoutDirection::LeftToRight) {
            EXPECT_EQ(icon.origin.x, iconX);
            EXPECT_EQ(distance.origin.x, textX);
            EXPECT_EQ(instruction.origin.x, textX + 1);
        } else {
            // Mirroring is about the full width of 421, so the left edge at 46 becomes a right
            // edge at 375. The instruction's one-point shift is mirrored too.
            EXPECT_EQ(icon.maxX(), 421 - iconX) << "the arrow at the right edge";
            EXPECT_EQ(distance.maxX(), 421 - textX);
            EXPECT_EQ(instruction.maxX(), 421 - textX - 1);
            EXPECT_LT(distance.maxX(), icon.minX()) << "the text to its left";
        }
    }
}

TEST_F(StepCard, ANewPercentageChangesOnlyTheDistance) {
    const auto step = stepWith("Turn Left", "DirectionArrowLeft");
    const auto card = cardFor(step);
    EXPECT_EQ(card->distanceLabel()->text(), "13 meters");
    const auto arrow = card->stepIcon()->image();
    // At 1 the step is fully walked, so the distance falls to its lowest text while step, arrow
    // and instruction stay as they were.
    card->setStepPercentage(1);
    EXPECT_EQ(card->distanceLabel()->text(), "<1 meter");
    EXPECT_EQ(card->step(), step);
    EXPECT_EQ(card->stepIcon()->image(), arrow);
    EXPECT_EQ(card->instructionsLabel()->text(), "Turn Left");
    // The new step is 40 metres long, yet the text stays "<1 meter" because the percentage of 1
    // still applies to it.
    card->setStep(stepWith("Turn Right", std::nullopt, 40));
    EXPECT_EQ(card->stepPercentage(), 1) << "a new step keeps the percentage";
    EXPECT_EQ(card->distanceLabel()->text(), "<1 meter");
    const auto text = card->distanceLabel()->attributedText();
    ASSERT_TRUE(text);
    // The distance text has been rebuilt several times by now, and each of its runs must still be
    // white.
    for (const auto& run : text->runs()) EXPECT_EQ(run.attributes.color, graphics::Color::white());
}

TEST_F(StepCard, Snapshot) {
    const auto card = cardFor(stepWith("Turn right into the open space", "DirectionArrowRight", 18.5), 375);
    card->setStepPercentage(0.3);
    // The card is drawn on a gray band because its distance text is white. The band takes the
    // measured height, so the card fills it exactly.
    auto band = std::make_shared<ui::View>(graphics::Rect{0, 0, 375, height});
    band->setBackgroundColor(OVDTheme::directionsGray());
    band->addSubview(card);
    band->layoutIfNeeded();
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*band), "step_card", 8);
}

} // namespace
