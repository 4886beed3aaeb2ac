/*
 * Checks a switch: its fixed size, toggling by tap, the thumb's animation and its colours. The
 * fixture places one switch in a window. Taps and pixels use window points, whereas layer
 * positions are in the switch's own coordinates, which start at (100, 100) in the window. Changes
 * by tap are expected to send an event and changes by code are not, so the tests read the state
 * and the event count together.
 */
#include "Platform/UI/Controls/Switch.h"
#include "Tests/Platform/UI/ControlsTestFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using graphics::Color;
using graphics::Point;
using graphics::Rect;
using ui::Switch;

namespace {

// The switch is given a 10 by 10 frame on purpose: it still covers 51 by 31 points, and the taps
// below rely on that.
class SwitchTest : public uitests::ControlsTestFixture {
protected:
    SwitchTest() { window->addSubview(control); }

    // In the switch's own coordinates, so 15.5 here is 115.5 in the window.
    Point thumbPosition() const { return sublayerNamed(*control, "thumb")->position(); }
    Point presentedThumbPosition() const { return sublayerNamed(*control, "thumb")->presentationLayer()->position(); }

    std::shared_ptr<Switch> control = std::make_shared<Switch>(Rect{100, 100, 10, 10});
    // The thumb's centre in the window: off and on.
    const Point offThumb{115.5, 115.5};
    // The thumb's frame when on starts at x 22 and is 27 wide: 100 + 22 + 13.5 = 135.5. When off
    // it starts at 2, which gives 115.5.
    const Point onThumb{135.5, 115.5};
};

} // namespace

TEST_F(SwitchTest, HasTheFixedSizeWhateverTheFrame) {
    // An empty, a larger and a smaller frame: the origin is kept each time and the size is
    // replaced.
    for (const Rect& frame : {Rect{}, Rect{5, 6, 200, 100}, Rect{-3, 4, 1, 1}}) {
        const Switch view(frame);
        EXPECT_EQ(view.frame(), (Rect{frame.origin, {51, 31}})) << frame.description();
        EXPECT_EQ(view.intrinsicContentSize(), (graphics::Size{51, 31}));
        EXPECT_EQ(view.sizeThatFits({300, 300}), (graphics::Size{51, 31}));
        EXPECT_FALSE(view.isOn());
    }
    EXPECT_EQ(Switch::thumbFrameForState(false), (Rect{2, 2, 27, 27}));
    EXPECT_EQ(Switch::thumbFrameForState(true), (Rect{22, 2, 27, 27}));
}

TEST_F(SwitchTest, ATapTogglesAndSendsValueChanged) {
    const auto changes = countEvents(*control);
    touches.tap({110, 110});
    EXPECT_TRUE(control->isOn());
    // This tap lands on the other half than the first one. A tap toggles wherever it falls and
    // does not pick a side.
    touches.tap({140, 120});
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(*changes, 2);

    // Lifted outside the control: nothing.
    touches.drag({110, 110}, {110, 300}, 600);
    EXPECT_FALSE(control->isOn());
    // Set by code: nothing sent.
    control->setOn(true);
    // The switch is already on here, so this also covers an animated call that changes nothing.
    control->setOn(true, true);
    EXPECT_EQ(*changes, 2);

    // The switch is on at this point, so a tap that got through would turn it off and raise the
    // count to 3.
    control->setEnabled(false);
    touches.tap({110, 110});
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(*changes, 2);
}

TEST_F(SwitchTest, TheThumbMovesOverAQuarterSecondWhenAnimated) {
    control->setOn(true, true);
    EXPECT_EQ(thumbPosition(), (Point{35.5, 15.5}));
    EXPECT_EQ(presentedThumbPosition(), (Point{15.5, 15.5}));
    // Half of the quarter second has passed, so the thumb must be strictly between both ends. The
    // exact place depends on the timing curve and is left open.
    advance(0.125);
    EXPECT_GT(presentedThumbPosition().x, 15.5);
    EXPECT_LT(presentedThumbPosition().x, 35.5);
    advance(0.125);
    EXPECT_EQ(presentedThumbPosition(), (Point{35.5, 15.5}));

    // A tap animates too; setOn without animation moves at once.
    touches.tap(onThumb);
    EXPECT_FALSE(sublayerNamed(*control, "thumb")->animationKeys().empty());
    // Lets the tap's animation finish. The switch is off now, so the next call really moves the
    // thumb.
    advance(0.3);
    control->setOn(true, false);
    EXPECT_TRUE(sublayerNamed(*control, "thumb")->animationKeys().empty());
    EXPECT_EQ(presentedThumbPosition(), (Point{35.5, 15.5}));
}

TEST_F(SwitchTest, DrawsTheTrackInTheOnTintAndTheThumbInTheThumbTint) {
    // Left of the thumb when on; the thumb's right is a light grey fill when
    // off, whatever lies under the switch (a white track on a grouped form's
    // grey could not be seen).
    const Point track{104, 115.5};
    window->setBackgroundColor(Color::black());
    EXPECT_EQ(pixelAt(offThumb), (graphics::Image::Pixel{255, 255, 255, 255}));
    // The thumb covers window x 102 to 129 when off, so x 140.5 shows the bare fill. On the black
    // window a transparent track would come out black.
    EXPECT_EQ(pixelAt({onThumb.x + 5, onThumb.y}), (graphics::Image::Pixel{230, 230, 230, 255}));

    control->setOn(true);
    // When on, the thumb starts at x 122, so x 104 shows the track alone.
    EXPECT_EQ(pixelAt(track), (graphics::Image::Pixel{76, 217, 100, 255}));

    control->setOnTintColor(Color::red());
    control->setThumbTintColor(Color::blue());
    EXPECT_EQ(control->onTintColor(), Color::red());
    EXPECT_EQ(pixelAt(track), (graphics::Image::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(onThumb), (graphics::Image::Pixel{0, 0, 255, 255}));
}
