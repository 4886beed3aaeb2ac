/*
 * Presses a real button in a test window, moves the fixture's clock by hand and compares what the
 * presentation layer shows at chosen moments. A press shrinks the button to 0.97 and darkens its
 * background; a release, a cancel or five seconds of holding brings both back. The shared clear
 * colour stored as the initial background means that nothing has been captured yet, and the next
 * press then captures the current background. Many tests depend on this state, so they put it back
 * or set the background before they send touches.
 */
#include "controls/Controls/OVDButton.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Layers/Layer.h"
#include "Tests/Platform/UI/ControlsTestFixture.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Categories/ButtonTheme.h"
#include "controls/Helpers/OVDTheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using graphics::Color;
using graphics::Point;
using ui::TouchPhase;

namespace {

// The word for a missing colour keeps it apart from a transparent one, both in failure messages
// and where two descriptions are compared.
std::string describe(const std::optional<Color>& color) { return color ? color->description() : "none"; }

class OVDButtonTest : public uitests::ControlsTestFixture {
protected:
    // The member initialiser has already built and framed the button when this body runs, so it
    // can go straight into the window.
    OVDButtonTest() {
        window->addSubview(button);
        button->addDefaultFeedback();
    }

    // What the button shows now.
    double shownScale() const { return button->layer()->presentationLayer()->affineTransform().a; }
    std::optional<Color> shownBackground() const { return button->layer()->presentationLayer()->backgroundColor(); }

    // Reads the presentation layer, so a check made in the middle of an animation sees the
    // intermediate value and not the final one.
    void expectShown(double scale, const std::optional<Color>& background, const std::string& when) {
        EXPECT_NEAR(shownScale(), scale, 1e-9) << when;
        EXPECT_EQ(shownBackground(), background) << when << ": " << describe(shownBackground());
    }

    // The identifier is 1 in each call, so a Began and the Moved or Ended after it belong to one
    // finger.
    void touch(TouchPhase phase, Point at = kInside) { window->sendTouches({{1, phase, at}}); }

    // A tap, then long enough for every animation it started to end.
    void tapAndSettle() {
        touches.tap(kInside);
        // Six seconds also outlast the five-second hold, so a delayed restore could not still be
        // waiting when the next step starts.
        advance(6);
        foundation::RunLoop::main().runPendingTasks();
    }

    // The middle of the button: 100 + 100 / 2 across and 100 + 50 / 2 down.
    static constexpr Point kInside{150, 125};
    // Beyond the control's touch tolerance.
    static constexpr Point kFarOutside{150, 400};
    OVDButtonPtr button = [] {
        auto made = OVDButton::buttonWithType(ui::ButtonType::System);
        made->setFrame({100, 100, 100, 50});
        return made;
    }();
};

} // namespace

TEST_F(OVDButtonTest, PressedColourDarkensTheRestingOneAndKeepsItsAlpha) {
    // Red, green and blue are multiplied by 0.8 and alpha is left alone: (0.5, 0.25, 1, 0.4) gives
    // (0.4, 0.2, 0.8, 0.4).
    const struct {
        std::optional<Color> resting;
        Color pressed;
    } cases[] = {
        {Color::white(), Color::rgba(0.8, 0.8, 0.8, 1)},
        {Color::rgba(0.5, 0.25, 1, 0.4), Color::rgba(0.4, 0.2, 0.8, 0.4)},
        {Color::white(1, 0), Color::rgba(0.8, 0.8, 0.8, 0)},
        {Color::clear(), Color::clear()},
    };
    for (const auto& c : cases) {
        button->setInitialBackgroundColor(c.resting);
        EXPECT_EQ(button->selectedBackgroundColor(), c.pressed) << describe(c.resting);
        // Color's == accepts near values, so alpha is compared once more as a plain number.
        EXPECT_EQ(button->selectedBackgroundColor().a, c.pressed.a) << describe(c.resting);
    }
    // Without a resting colour: transparent black.
    const auto plain = OVDButton::buttonWithType(ui::ButtonType::System);
    // This button never had addDefaultFeedback called, so it holds no colour at all, unlike the
    // fixture's button, which starts with the shared clear one.
    EXPECT_EQ(plain->initialBackgroundColor(), std::nullopt);
    EXPECT_EQ(describe(plain->selectedBackgroundColor()), describe(Color::clear()));
}

TEST_F(OVDButtonTest, TheFirstPressCapturesTheRestingColourUntilTheSentinelIsBack) {
    EXPECT_EQ(describe(button->initialBackgroundColor()), describe(Color::clear()));
    const struct {
        const char* name;
        std::function<void(OVDButton&)> reset;
    } resets[] = {
        {"addDefaultFeedback again", [](OVDButton& b) { b.addDefaultFeedback(); }},
        {"no colour", [](OVDButton& b) { b.setInitialBackgroundColor(std::nullopt); }},
        {"the shared clear colour", [](OVDButton& b) { b.setInitialBackgroundColor(Color::clear()); }},
    };
    // Each pass starts with the colour captured by the pass before, so red can be captured only if
    // the reset worked.
    for (const auto& reset : resets) {
        button->setBackgroundColor(Color::red());
        reset.reset(*button);
        tapAndSettle();
        EXPECT_EQ(describe(button->initialBackgroundColor()), describe(Color::red())) << reset.name;
        button->setBackgroundColor(Color::blue());
        tapAndSettle();
        // The owner's change is undone by the release.
        EXPECT_EQ(describe(button->backgroundColor()), describe(Color::red())) << reset.name;
        // With the capture armed again, the same blue that was just undone is now taken as the
        // resting colour.
        reset.reset(*button);
        button->setBackgroundColor(Color::blue());
        tapAndSettle();
        EXPECT_EQ(describe(button->initialBackgroundColor()), describe(Color::blue())) << reset.name;
    }
}

TEST_F(OVDButtonTest, TransparentBackgroundsCaptureByWhetherTheyAreTheSharedClearColour) {
    const struct {
        const char* name;
        std::optional<Color> background;
        // What the press shows, and whether a later press captures again.
        Color pressed;
        // Capturing no colour or the shared clear one leaves the button as if nothing had been
        // captured, so green is picked up by the next press. Any other colour, even an invisible
        // one, counts as captured and is put back over the green.
        bool capturesAgain;
    } cases[] = {
        {"no background", std::nullopt, Color::clear(), true},
        {"the shared clear colour", Color::clear(), Color::clear(), true},
        {"white at alpha 0", Color::white(1, 0), Color::rgba(0.8, 0.8, 0.8, 0), false},
        // Near enough to clear for operator==, yet another colour.
        {"nearly clear", Color::rgba(0.001, 0, 0, 0), Color::rgba(0.0008, 0, 0, 0), false},
    };
    for (const auto& c : cases) {
        // Arms the capture again; otherwise the colour kept from the previous case would be
        // restored instead of this one.
        button->addDefaultFeedback();
        button->setBackgroundColor(c.background);
        touch(TouchPhase::Began);
        advance(0.1);
        expectShown(0.97, c.pressed, c.name);
        touch(TouchPhase::Ended);
        advance(0.1);
        // Back to the background the press found, "none" included.
        expectShown(1, c.background, c.name);
        EXPECT_EQ(describe(button->backgroundColor()), describe(c.background)) << c.name;

        button->setBackgroundColor(Color::green());
        tapAndSettle();
        EXPECT_EQ(describe(button->backgroundColor()), describe(c.capturesAgain ? Color::green() : c.background))
            << c.name;
    }
}

TEST_F(OVDButtonTest, HeldDownItReturnsToRestByItselfAfterFiveSeconds) {
    button->setBackgroundColor(Color::white());
    const Color pressed = Color::rgba(0.8, 0.8, 0.8, 1);
    touch(TouchPhase::Began);
    // Half of the 0.1 s press animation, so the scale must lie strictly between its two ends.
    advance(0.05);
    EXPECT_GT(shownScale(), 0.97);
    EXPECT_LT(shownScale(), 1);
    advance(0.05);
    expectShown(0.97, pressed, "pressed");
    // The press look stays for 5 s after the press animation ended.
    advance(4.99);
    expectShown(0.97, pressed, "just before the restore");
    // The 0.01 s uses up the rest of the five seconds, and 0.075 s then lands in the middle of the
    // restore animation. The same step again completes it.
    advance(0.01 + 0.075);
    EXPECT_GT(shownScale(), 0.97);
    EXPECT_LT(shownScale(), 1);
    advance(0.075);
    expectShown(1, Color::white(), "restored");
    // The checks above read the presentation layer; this one makes sure that the button's own
    // transform is back as well.
    EXPECT_TRUE(button->transform().isIdentity());

    // A late release animates from where the button is: nothing moves.
    touch(TouchPhase::Ended);
    // Samples at 0, 0.03, 0.06 and 0.09 s after the lift, to catch a release that would first jump
    // back to the pressed look.
    for (int step = 0; step < 4; ++step) {
        expectShown(1, Color::white(), "after the release");
        advance(0.03);
    }
}

TEST_F(OVDButtonTest, LiftingOutsideOrACancelReleasesAndDraggingOutKeepsThePressLook) {
    const struct {
        const char* name;
        TouchPhase end;
    } cases[] = {{"lift outside", TouchPhase::Ended}, {"cancel", TouchPhase::Cancelled}};
    for (const auto& c : cases) {
        button->setBackgroundColor(Color::white());
        touch(TouchPhase::Began);
        advance(0.2);
        touch(TouchPhase::Moved, kFarOutside);
        // A full second, far longer than the release animation, shows that leaving the button does
        // not start a release.
        advance(1);
        EXPECT_FALSE(button->isTouchInside()) << c.name;
        expectShown(0.97, Color::rgba(0.8, 0.8, 0.8, 1), std::string(c.name) + ": dragged out");
        touch(c.end, kFarOutside);
        advance(0.1);
        expectShown(1, Color::white(), std::string(c.name) + ": released");
        // The delayed restore was cancelled with the release.
        EXPECT_TRUE(button->layer()->animationKeys().empty()) << c.name;
    }
}

TEST_F(OVDButtonTest, AQuickTapEndsAtRest) {
    button->setBackgroundColor(Color::white());
    // The lift comes before the press animation has ended.
    touches.tap(kInside);
    // The press and release animations overlap here; the release must win, whatever the press had
    // reached.
    advance(0.2);
    expectShown(1, Color::white(), "after the tap");
    advance(6);
    expectShown(1, Color::white(), "later");
}

TEST_F(OVDButtonTest, WithoutTheFeedbackItIsThePlainButton) {
    // The counter is a target of its own, which lets the test see that removing the feedback
    // leaves other targets in place.
    const auto pressCount = countEvents(*button, ui::ControlEventTouchDown);
    button->setBackgroundColor(Color::white());
    tapAndSettle();
    button->removeDefaultFeedback();
    EXPECT_EQ(button->allTargets().size(), 1u); // the counter only
    EXPECT_EQ(button->allControlEvents(), unsigned(ui::ControlEventTouchDown));

    button->setBackgroundColor(Color::blue());
    touch(TouchPhase::Began);
    advance(0.5);
    // White is still the captured colour, so blue staying through press and release shows that
    // neither handler runs any more.
    expectShown(1, Color::blue(), "pressed without feedback");
    touch(TouchPhase::Ended);
    advance(6);
    expectShown(1, Color::blue(), "released without feedback");
    // One press from tapAndSettle and one after the removal.
    EXPECT_EQ(*pressCount, 2);
    // The captured colour stays.
    EXPECT_EQ(describe(button->initialBackgroundColor()), describe(Color::white()));
}

// The route sheet's two looks, at rest on the left and held down on the right.
TEST_F(OVDButtonTest, RendersAtRestAndPressedSideBySide) {
    const auto ground = std::make_shared<ui::View>(graphics::Rect{0, 200, 320, 140});
    ground->setBackgroundColor(Color::white());
    window->addSubview(ground);
    const struct {
        const char* title;
        std::optional<Color> titleColor;
        Color background;
    } looks[] = {{"Overview", OVDTheme::sharedTheme()->primaryColor(), OVDTheme::directionsOverviewLightGray()},
                 {"End Route", Color::white(), Color::rgba(0.92, 0.27, 0.21, 1)}};
    // Keeps the touches that are down, so that the same identifiers can be lifted after the
    // picture is taken.
    std::vector<ui::TouchInput> held;
    for (std::size_t row = 0; row < 2; ++row) {
        for (const bool pressed : {false, true}) {
            const auto shown = OVDButton::buttonWithType(ui::ButtonType::System);
            ov_themeAsRoundedRectButton(*shown);
            shown->setTitle(std::string(looks[row].title), ui::ControlStateNormal);
            shown->setTitleColor(looks[row].titleColor, ui::ControlStateNormal);
            shown->setBackgroundColor(looks[row].background);
            // Two columns of 136 with 16 between them and at both sides: 16 + 136 + 16 + 136 + 16
            // = 320. The rows start at 12 and 74.
            shown->setFrame({pressed ? 168.0 : 16.0, 12 + 62.0 * double(row), 136, 54});
            shown->addDefaultFeedback();
            ground->addSubview(shown);
            if (!pressed) continue;
            const Point inWindow = shown->convertPointToView({68, 27}, nullptr);
            // A separate identifier for each row holds both buttons down at once.
            held.push_back({int(row) + 1, TouchPhase::Began, inWindow});
            window->sendTouches({held.back()});
        }
    }
    // Lets the press animations finish, so the picture does not depend on an intermediate frame.
    advance(0.1);
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*ground), "button_at_rest_and_pressed", 8);
    for (auto& finger : held) finger.phase = TouchPhase::Ended;
    window->sendTouches(held);
    advance(0.1);
}
